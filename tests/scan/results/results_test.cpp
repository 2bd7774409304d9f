// The results file: its layout, a round trip through the registry check, damaged and
// tampered files, and what the last-scan count becomes.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "framework/Archive.h"
#include "framework/File.h"
#include "framework/Handle.h"
#include "framework/RegView.h"
#include "scan/ResultsFile.h"
#include "scan/ScanManager.h"
#include "scan/ScanSeams.h"
#include "tests/scan/enginesupport/ProblemTestSupport.h"
#include "tests/scan/enginesupport/ScanEngineTestSupport.h"

namespace {

using scantest::RegistryFixture;
using scantest::TestCategory;
using scantest::TestSystem;

std::unique_ptr<CCategory> MakeTestCategory() { return std::make_unique<TestCategory>(); }

// Fills the slot of each category bit with the same factory, so whichever category an engine has
// to create, on request or while loading, is a TestCategory and no real scan code is involved.
CategoryFactoryTable EveryBitATestCategory() {
    CategoryFactoryTable t;
    for (int i = 0; i < kCategoryCount; ++i) t.Set(GetCategoryBit(i), &MakeTestCategory);
    return t;
}

const wchar_t kProductKey[] = L"Software\\Pellorin\\Quenmark Pro\\Version 6.1";
const wchar_t kParentKey[] = L"Software\\Pellorin\\Quenmark Pro";

// One registry value as it was before the test, put back afterwards.
class SavedValue {
public:
    SavedValue(const wchar_t* key, const wchar_t* name) : m_key(key), m_name(name) {
        DWORD size = 0;
        // With no buffer, the call returns just the size. If the key or value does not exist it
        // fails, m_present stays false, and the destructor will delete whatever the test wrote.
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &m_type, nullptr, &size) == ERROR_SUCCESS) {
            m_data.resize(size);
            // RRF_NOEXPAND keeps references such as %TEMP% as they are stored, so an expandable
            // string is put back with its variables and not with their current values.
            m_present = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                                     m_data.data(), &size) == ERROR_SUCCESS;
        }
    }
    ~SavedValue() {
        HKEY key = nullptr;
        // The key is opened, not created: if it does not exist there is no value to put back or to
        // remove.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        if (m_present) {
            RegSetValueExW(key, m_name.c_str(), 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
        } else {
            // The value did not exist before, so leaving it would make the test's result look like
            // the user's last scan.
            RegDeleteValueW(key, m_name.c_str());
        }
        RegCloseKey(key);
    }

private:
    std::wstring m_key, m_name;
    DWORD m_type = 0;
    std::vector<BYTE> m_data;
    bool m_present = false;
};

// Gives each test its own file path, a scratch data folder and the two saved registry values. The
// base class supplies the registry helpers SetString, CreateKey, Path and FullKey.
class ResultsTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        m_folder = scantest::UseScratchDataFolder();
        // The tick count keeps the name apart from files left by earlier runs; TearDown deletes
        // the file.
        m_path = m_folder + L"\\results_case_" + std::to_wstring(GetTickCount()) + L".qpx";
        // Both values are captured before the test body runs, because a load or save in the body
        // may change them.
        m_scanResults = std::make_unique<SavedValue>(kProductKey, L"StrLastScanResults");
        m_errorCount = std::make_unique<SavedValue>(kParentKey, L"ErrorCount");
    }
    void TearDown() override {
        // The result is ignored because several tests end without a file at this path, for
        // instance after a damaged one was deleted by the load.
        DeleteFileW(m_path.c_str());
        // Resetting the pointers restores the registry here, before the base class tears down,
        // instead of waiting for the fixture's own destruction.
        m_scanResults.reset();
        m_errorCount.reset();
        RegistryFixture::TearDown();
    }

    // A problem with its fields; details as given.
    static std::unique_ptr<CProblem> Make(int type, const std::wstring& key, const std::wstring& name,
                                          const std::wstring& data, std::vector<std::wstring> details = {L"d0"}) {
        auto p = std::make_unique<CProblem>();
        p->m_nEntryType = type;
        p->m_strKey = key;
        p->m_strValueName = name;
        p->m_strValueData = data;
        p->m_arrDetails = std::move(details);
        return p;
    }
    // Takes the problem over, changes one field and hands it back, so that a table row can be
    // built in a single expression.
    static std::unique_ptr<CProblem> WithAltKey(std::unique_ptr<CProblem> p, const std::wstring& alt) {
        p->m_strAltKey = alt;
        return p;
    }
    static std::unique_ptr<CProblem> With32BitFlag(std::unique_ptr<CProblem> p, int flag) {
        p->m_b32Bit = flag;
        return p;
    }
    // Saves the engine with one record in the start-up slot and loads it back; true when kept.
    bool SurvivesLoad(std::unique_ptr<CProblem> problem) {
        // Saving and loading use separate engines, so a record counted at the end can have come
        // from nowhere but the file.
        CScanManager saving(EveryBitATestCategory());
        // The records go into this one slot whatever their type, for instance 34 or 0 as well as
        // 41, which shows that the check goes by the record's entry type and not by its category.
        saving.SetCategory(0x800, std::make_unique<TestCategory>());
        saving.GetCategoryByBit(0x800)->AppendProblem(std::move(problem));
        EXPECT_TRUE(SaveProblemsToFile(saving, m_path));
        CScanManager loading(EveryBitATestCategory());
        // The load must succeed even when the record is refused. A dropped record is not damage,
        // and the count below is what tells the two outcomes apart.
        EXPECT_TRUE(LoadProblemsFromFile(loading, m_path));
        return loading.GetProblemCount(0x800) == 1;
    }
    std::vector<uint8_t> FileBytes() const {
        std::vector<uint8_t> bytes;
        ReadWholeFile(m_path, bytes);
        return bytes;
    }

    std::wstring m_folder, m_path;
    std::unique_ptr<SavedValue> m_scanResults, m_errorCount;
};

TEST_F(ResultsTest, EmptyEngineWritesSixtyZeroBytes) {
    CScanManager engine(EveryBitATestCategory());
    ASSERT_TRUE(SaveProblemsToFile(engine, m_path));
    // The total takes the first four bytes. With no records the category blocks still occupy the
    // other 56, all zero.
    EXPECT_EQ(std::vector<uint8_t>(60, 0), FileBytes());
    // No file with the ".tmp" suffix may be left beside the results after a successful save.
    EXPECT_FALSE(scantest::FileExistsForTest(m_path + L".tmp"));
}

TEST_F(ResultsTest, RoundTripKeepsRecordsSelectionAndOrder) {
    ScopedScanSystemCalls system(TestSystem(false));
    // The load compares records with the live registry, so the values named by the records below
    // must exist or those records would be dropped.
    SetString(L"Run", L"Tool", L"C:\\Gone\\tool.exe");
    SetString(L"Cls", L"", L"C:\\x.exe");
    CScanManager saving(EveryBitATestCategory());
    ASSERT_TRUE(saving.CreateCategories(kAllCategoriesMask, kCategoryCount));
    auto run = Make(41, FullKey(L"Run"), L"Tool", L"C:\\Gone\\tool.exe", {L"Tool", L"second"});
    // The selection, the 32-bit flag and the alternate key are set by hand so that the comparison
    // after loading covers them with chosen values.
    run->m_bChecked = 0;
    run->m_b32Bit = 1;
    run->m_strAltKey = L"HKEY_CURRENT_USER\\Alt";
    saving.GetCategoryByBit(0x800)->AppendProblem(std::move(run));
    // A record with an empty value name refers to the key's default value. Its data must match
    // what was written above; the next record has neither name nor data and needs just the key.
    saving.GetCategoryByBit(0x1)->AppendProblem(Make(0, FullKey(L"Cls"), L"", L"C:\\x.exe"));
    saving.GetCategoryByBit(0x1)->AppendProblem(Make(1, FullKey(L"Cls"), L"", L""));
    // The shortcut file need not exist. This record survives because its second detail names a
    // file ending in ".lnk".
    saving.GetCategoryByBit(0x80)->AppendProblem(
        Make(34, L"C:\\Users\\Me\\Desktop\\Gone.lnk", L"", L"", {L"Gone", L"C:\\Users\\Me\\Desktop\\Gone.lnk", L"x"}));
    ASSERT_TRUE(SaveProblemsToFile(saving, m_path));

    const std::vector<uint8_t> bytes = FileBytes();
    // The total is the first integer in the file: one start-up record, two under 0x1 and one under
    // 0x80 make 4.
    ArchiveReader head(bytes);
    int32_t total = 0;
    ASSERT_TRUE(head.ReadInt(total));
    EXPECT_EQ(4, total);

    CScanManager loading(EveryBitATestCategory());
    ASSERT_TRUE(LoadProblemsFromFile(loading, m_path));
    // Nothing was dropped, so the stored and loaded counts agree, and the last-scan text holds the
    // same number.
    EXPECT_EQ(4, ResultsStoredCount);
    EXPECT_EQ(4, ResultsLoadedCount);
    EXPECT_EQ(L"4", StrLastScanResults);
    for (int i = 0; i < kCategoryCount; ++i) {
        // Goes through all the slots, including the empty ones, so a record that came back under
        // the wrong category would show up as a count mismatch.
        const DWORD bit = GetCategoryBit(i);
        ProblemList *a = nullptr, *b = nullptr;
        int na = 0, nb = 0;
        ASSERT_TRUE(saving.GetProblemArray(static_cast<int>(bit), a, na));
        ASSERT_TRUE(loading.GetProblemArray(static_cast<int>(bit), b, nb)) << "every bit gets a category";
        ASSERT_EQ(na, nb) << bit;
        for (int n = 0; n < na; ++n) {
            const CProblem &x = *(*a)[n], &y = *(*b)[n];
            scantest::ExpectSameProblem(x, y);
            // The pointer to the backup holder cannot come from the file; it has to be set to the
            // loading engine's own holder, not the one of the engine that saved.
            EXPECT_EQ(loading.m_pBackupHolder, y.m_pBackupHolder);
        }
    }
    // Loaded categories wait for the engine's RefreshMask for their stop event.
    EXPECT_EQ(nullptr, loading.GetCategoryByBit(0x800)->m_pStopEvent);
    // The same file written again is the same file.
    const std::wstring again = m_path + L".again";
    // Saving the loaded engine and comparing bytes catches a stored field that was lost or altered
    // on loading, even one the field-by-field comparison leaves out.
    ASSERT_TRUE(SaveProblemsToFile(loading, again));
    std::vector<uint8_t> bytesAgain;
    ReadWholeFile(again, bytesAgain);
    // Removed before the check because TearDown deletes just the main path.
    DeleteFileW(again.c_str());
    EXPECT_EQ(bytes, bytesAgain);
}

TEST_F(ResultsTest, ValidationTable) {
    ScopedScanSystemCalls system(TestSystem(false));
    SetString(L"Run", L"Tool", L"C:\\Gone\\tool.exe");
    // Stored in another case than the records' data, for the rows that compare a default value.
    SetString(L"Cls", L"", L"c:\\X.EXE");
    CreateKey(L"Soft");
    struct Case {
        const char* what;
        std::unique_ptr<CProblem> problem;
        bool kept;
    };
    // The array is not const because the rows own their problems and are moved from below. The
    // rows show that the rules depend on the entry type: a missing value drops type 41 but not 35
    // or 36, and a changed default value drops type 0 but not 13 or 21. A root without a subkey is
    // refused as key and as alternate key, so a record can never name a whole hive.
    Case cases[] = {
        {"value still there", Make(41, FullKey(L"Run"), L"Tool", L"x"), true},
        {"value deleted meanwhile", Make(41, FullKey(L"Run"), L"Gone", L"x"), false},
        {"installer entry's value may be gone", Make(36, FullKey(L"Soft"), L"UninstallString", L"x"), true},
        {"incomplete entry's value is missing by definition", Make(35, FullKey(L"Soft"), L"DisplayName", L""), true},
        {"key gone", Make(41, FullKey(L"NoSuchKey"), L"Tool", L"x"), false},
        {"default value equal ignoring case", Make(0, FullKey(L"Cls"), L"", L"C:\\x.exe"), true},
        {"default value changed", Make(0, FullKey(L"Cls"), L"", L"C:\\y.exe"), false},
        {"default changed, application path type", Make(13, FullKey(L"Cls"), L"", L"C:\\y.exe"), true},
        {"default changed, verb type", Make(21, FullKey(L"Cls"), L"", L"C:\\y.exe"), true},
        {"no value name, no data", Make(1, FullKey(L"Soft"), L"", L""), true},
        {"shortcut naming a shortcut file", Make(34, L"C:\\Gone\\a.lnk", L"", L"", {L"a", L"C:\\Gone\\a.LNK"}), true},
        {"shortcut naming a program", Make(34, L"C:\\Gone\\a.lnk", L"", L"", {L"a", L"C:\\Windows\\notepad.exe"}), false},
        {"start-menu shortcut naming a shortcut file", Make(40, L"", L"", L"", {L"a", L"C:\\Menu\\a.lnk"}), true},
        {"start-menu shortcut without a file", Make(40, L"", L"", L"", {L"a"}), false},
        {"protected key", Make(41, L"HKEY_CURRENT_USER\\Environment", L"Path", L"x"), false},
        {"root in lower case", Make(41, L"hkey_current_user\\" + Path(L"Run"), L"Tool", L"x"), false},
        {"a whole hive as an empty key", Make(1, L"HKEY_CURRENT_USER\\", L"", L""), false},
        {"a whole hive as the alternate key", WithAltKey(Make(1, FullKey(L"Soft"), L"", L""), L"HKEY_LOCAL_MACHINE\\"), false},
        {"an alternate key below a root", WithAltKey(Make(1, FullKey(L"Soft"), L"", L""), FullKey(L"Soft")), true},
        {"entry type out of range", Make(44, FullKey(L"Run"), L"Tool", L"x"), false},
        {"32-bit flag the scan never writes", With32BitFlag(Make(41, FullKey(L"Run"), L"Tool", L"x"), 2), false},
        {"32-bit flag 1", With32BitFlag(Make(41, FullKey(L"Run"), L"Tool", L"x"), 1), true},
    };
    // Each row saves over the same file with a fresh pair of engines, so no row depends on the one
    // before. The row's problem is used up by the move.
    for (Case& c : cases) EXPECT_EQ(c.kept, SurvivesLoad(std::move(c.problem))) << c.what;

    ScanSystemCalls protectedKeys = TestSystem(false);
    // Every key now counts as system-protected. The record is the same as in the table's first
    // row, which was kept, so this hook alone accounts for the refusal.
    protectedKeys.IsSfcProtectedKey = [](HKEY, const std::wstring&, REGSAM) { return true; };
    // Nested inside the earlier replacement. Locals are destroyed in reverse order, so this one is
    // undone first and the outer one last.
    ScopedScanSystemCalls protectedSystem(protectedKeys);
    EXPECT_FALSE(SurvivesLoad(Make(41, FullKey(L"Run"), L"Tool", L"x")));
}

TEST_F(ResultsTest, TamperedRecordIsDroppedTheOthersKept) {
    ScopedScanSystemCalls system(TestSystem(false));
    SetString(L"Run", L"Tool", L"x");
    CScanManager saving(EveryBitATestCategory());
    ASSERT_TRUE(saving.CreateCategories(0x800, 1));
    CCategory* c = saving.GetCategoryByBit(0x800);
    // Two equal records, so that after the change below one proves the refusal and the other
    // proves that its neighbour is left alone.
    c->AppendProblem(Make(41, FullKey(L"Run"), L"Tool", L"x"));
    c->AppendProblem(Make(41, FullKey(L"Run"), L"Tool", L"x"));
    ASSERT_TRUE(SaveProblemsToFile(saving, m_path));
    // Someone rewrites the second record's key to a system area of the same length.
    std::vector<uint8_t> bytes = FileBytes();
    const std::wstring from = FullKey(L"Run");
    std::wstring to = L"HKEY_CURRENT_USER\\Environment";
    // Pads the new key to the old length so that the file's layout stays intact and the record
    // check, not the damage check, has to refuse it. The old key must be at least as long as the
    // 29 characters of the new one, or the unsigned subtraction would wrap around. The padded name
    // still contains the protected "\environment".
    to += std::wstring(from.size() - to.size(), L'x');
    const auto* raw = reinterpret_cast<const uint8_t*>(from.data());
    // The file holds UTF-16 text and wchar_t has two bytes on Windows, hence twice the character
    // count.
    std::vector<uint8_t> pattern(raw, raw + from.size() * 2);
    // The inner search finds the first record's key. Starting one byte after it makes the outer
    // search find the second one.
    auto second = std::search(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) + 1, bytes.end(),
                              pattern.begin(), pattern.end());
    // Without a second match the copy below would write past the end of the buffer.
    ASSERT_NE(bytes.end(), second);
    std::copy(reinterpret_cast<const uint8_t*>(to.data()), reinterpret_cast<const uint8_t*>(to.data()) + to.size() * 2,
              second);
    ASSERT_TRUE(WriteWholeFile(m_path, bytes));

    CScanManager loading(EveryBitATestCategory());
    ASSERT_TRUE(LoadProblemsFromFile(loading, m_path));
    // The stored count is what the file held, and the loaded count what passed the check, so a
    // difference between them shows how many were dropped.
    EXPECT_EQ(2, ResultsStoredCount);
    EXPECT_EQ(1, ResultsLoadedCount);
    ASSERT_EQ(1, loading.GetProblemCount(0x800));
    EXPECT_EQ(FullKey(L"Run"), loading.GetCategoryByBit(0x800)->m_arrProblems[0]->m_strKey);
}

TEST_F(ResultsTest, DamagedFileIsDeletedAndEverythingCountsZero) {
    ScopedScanSystemCalls system(TestSystem(false));
    SetString(L"Run", L"Tool", L"x");
    CScanManager saving(EveryBitATestCategory());
    // With 0x1 and 0x800 in use the file has records in two blocks, so cutting it in the middle
    // cannot pass for a shorter valid file.
    ASSERT_TRUE(saving.CreateCategories(0x800 | 0x1, 2));
    for (int i = 0; i < 3; ++i) saving.GetCategoryByBit(0x800)->AppendProblem(Make(41, FullKey(L"Run"), L"Tool", L"x"));
    saving.GetCategoryByBit(0x1)->AppendProblem(Make(41, FullKey(L"Run"), L"Tool", L"x"));
    ASSERT_TRUE(SaveProblemsToFile(saving, m_path));
    const std::vector<uint8_t> good = FileBytes();

    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> hugeCount = good;
    // Little-endian FF FF FF 7F is 2147483647, the largest positive int. A test for negative
    // counts would let it through; it has to be compared with the bytes left.
    hugeCount[4] = 0xFF;  // the first block's count
    hugeCount[5] = 0xFF;
    hugeCount[6] = 0xFF;
    hugeCount[7] = 0x7F;
    std::vector<uint8_t> trailing = good;
    // The blocks themselves remain valid; a single surplus byte is enough to count as damage.
    trailing.push_back(0);
    // Except for the empty file, the total still says 4 in these rows, so a reader that trusted
    // the total would report records it could not read.
    const Damage damages[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"only the total", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"empty", {}},
        {"count beyond the bytes left", hugeCount},
        {"bytes after the last block", trailing},
    };
    for (const Damage& d : damages) {
        // Written anew for each row, because the failed load before it deleted the file.
        ASSERT_TRUE(WriteWholeFile(m_path, d.bytes));
        CScanManager loading(EveryBitATestCategory());
        ASSERT_TRUE(loading.SetCategory(0x800, std::make_unique<TestCategory>()));
        // The engine starts with a problem in it, so the zero total below proves that a failed
        // load clears the engine and does not merely add nothing.
        loading.GetCategoryByBit(0x800)->AppendProblem(std::make_unique<CProblem>());
        EXPECT_FALSE(LoadProblemsFromFile(loading, m_path)) << d.what;
        EXPECT_FALSE(scantest::FileExistsForTest(m_path)) << d.what;
        EXPECT_EQ(0, loading.GetTotalProblemCount()) << d.what;
        EXPECT_EQ(0, ResultsStoredCount) << d.what;
        EXPECT_EQ(0, ResultsLoadedCount) << d.what;
        EXPECT_EQ(L"0", StrLastScanResults) << d.what;
    }
}

TEST_F(ResultsTest, NeitherSaveNorLoadWhileAWorkerChangesTheLists) {
    ScopedScanSystemCalls system(TestSystem(false));
    SetString(L"Run", L"Tool", L"x");
    {
        // Writes a valid file first, and this engine is gone before the next one starts. The later
        // checks need a known content that must stay unchanged.
        CScanManager old(EveryBitATestCategory());
        ASSERT_TRUE(old.CreateCategories(0x800, 1));
        old.GetCategoryByBit(0x800)->AppendProblem(Make(41, FullKey(L"Run"), L"Tool", L"x"));
        ASSERT_TRUE(SaveProblemsToFile(old, m_path));
    }
    const std::vector<uint8_t> before = FileBytes();

    CScanManager engine(EveryBitATestCategory());
    ASSERT_TRUE(engine.CreateCategories(0x800, 1));
    // Both events are manual-reset: once set they stay set, so it does not matter whether the
    // waiting side arrives before or after the signal.
    UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE enteredH = entered.Get(), releaseH = release.Get();
    auto* scanning = static_cast<TestCategory*>(engine.GetCategoryByBit(0x800));
    // Runs on the engine's worker thread. It reports that the scan has begun and then holds it
    // open while the test tries to save and load.
    scanning->onScan = [enteredH, releaseH](TestCategory& self) {
        SetEvent(enteredH);
        // Released by the test, or by the engine's stop when the test ends early.
        const HANDLE waits[] = {releaseH, *self.m_pStopEvent};
        // Either event ends the wait, and the ten-second limit keeps a broken test from hanging.
        WaitForMultipleObjects(2, waits, FALSE, 10000);
        // Added after the release, so the list really changes while the worker runs and the final
        // save differs from the first file.
        self.AppendProblem(std::make_unique<CProblem>());
        return kScanFinished;
    };
    ASSERT_TRUE(engine.StartScan());
    // Makes sure that the worker is inside the scan; otherwise the save below might run before
    // there was anything to collide with.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(enteredH, 10000));

    // The log is shared by the whole process, so the check counts just the text added after this
    // position.
    const size_t mark = scantest::ReadLogText().size();
    EXPECT_FALSE(SaveProblemsToFile(engine, m_path));
    EXPECT_EQ(before, FileBytes());
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"SaveProblemsToDisk skipped while a scan or repair runs : " + m_path));
    EXPECT_FALSE(LoadProblemsFromFile(engine, m_path));
    EXPECT_EQ(before, FileBytes());
    // A load replaces categories, and the worker still uses this one. The same pointer in the slot
    // shows that it was left in place.
    EXPECT_EQ(scanning, engine.GetCategoryByBit(0x800));

    SetEvent(releaseH);
    // Saving becomes possible again once the worker has ended, not as soon as it has been
    // released.
    ASSERT_TRUE(engine.WaitForWorkers(5000));
    EXPECT_TRUE(SaveProblemsToFile(engine, m_path));
    EXPECT_NE(before, FileBytes());
}

TEST_F(ResultsTest, MissingFileChangesNothingAndAFailedSaveKeepsTheOldFile) {
    CScanManager engine(EveryBitATestCategory());
    // Odd values that no load would produce here. A missing file leaves them alone, whereas a
    // damaged one sets both counters to zero.
    ResultsStoredCount = 7;
    ResultsLoadedCount = 5;
    EXPECT_FALSE(LoadProblemsFromFile(engine, m_path));
    EXPECT_EQ(7, ResultsStoredCount);
    EXPECT_EQ(5, ResultsLoadedCount);
    // No category was created either, so the load gave up before it touched the engine.
    EXPECT_EQ(nullptr, engine.GetCategoryByBit(0x1));

    const size_t mark = scantest::ReadLogText().size();
    // The folder does not exist, so the file cannot be opened for writing and the save must return
    // false and log one line.
    const std::wstring nowhere = m_folder + L"\\no such folder\\results.qpx";
    EXPECT_FALSE(SaveProblemsToFile(engine, nowhere));
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"SaveProblemsToDisk unable to open file : " + nowhere));
}

}  // namespace
