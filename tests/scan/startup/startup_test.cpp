// The start-up entries category against the real Run keys of the prefix (values with
// test-unique names, removed afterwards), run by the engine's scan worker.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/FileReference.h"
#include "scan/ScanManager.h"
#include "scan/categories/CategoryStartup.h"
#include "tests/scan/fileref/ScratchFiles.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Runs the start-up category against the real Run keys and checks which values it reports. The
// fixture writes values under a name unique to the test, recording what it wrote and which keys it
// had to create, so that teardown removes exactly those. Values already on the machine may be
// reported too, so the tests look up their own names and do not count the whole list. Scans go
// either through the engine's worker or directly through the category. Log output is sent to a
// scratch folder that must be in place before the first scan.
constexpr DWORD kWorkerWaitMs = 120000;

using scratch::Unique;

// The log lines of the add-problem gate go to a scratch data folder, not the prefix's own.
// The log file is chosen once per process, so the folder serves the whole suite.
std::wstring& ScratchDataFolder() {
    // A function-local static is built on first use, so the order in which globals are initialised
    // does not matter. Returning a reference lets the environment below assign it.
    static std::wstring folder;
    return folder;
}
bool ScratchDataSource(std::wstring& out) {
    // Reports failure while no folder has been chosen, instead of handing out an empty path.
    out = ScratchDataFolder();
    return !out.empty();
}

// A global environment, set up once before the first test and torn down after the last, which fits
// a log file that is chosen once per process.
class ScratchDataEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        ScratchDataFolder() = std::wstring(temp) + Unique(L"qpx_startup_data_");
        // Installed after the folder has its name, since the source fails while the name is empty.
        // The previous source is kept for TearDown.
        m_saved = SetAppDataFolderSource(&ScratchDataSource);
    }
    void TearDown() override {
        SetAppDataFolderSource(m_saved);
        qpxtest::RemoveFolderTree(ScratchDataFolder());
    }

private:
    AppDataFolderSource m_saved = nullptr;
};
// GoogleTest takes ownership of the environment, so it is never deleted here. Initialising a
// global registers it before the tests are run.
const auto* const kScratchData = ::testing::AddGlobalTestEnvironment(new ScratchDataEnvironment);

// What is needed to find the value again. The view belongs to it, because on 64-bit Windows the
// same path can lead to two different keys.
struct WrittenValue {
    HKEY root;
    std::wstring path;
    REGSAM view;
    std::wstring name;
};

// Recorded just for keys that did not exist before, as teardown deletes these with everything
// below them.
struct CreatedKey {
    HKEY root;
    std::wstring path;
    REGSAM view;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before and after each test so that an answer remembered for one test's files
        // cannot reach the next.
        ClearFileReferenceCache();
        m_prefix = Unique(L"QPXStartupTest_") + L"_";
        m_dir = L"C:\\" + Unique(L"qpx_startup_");
        CreateDirectoryW(m_dir.c_str(), nullptr);
        // If the file cannot be made, the test body is skipped but TearDown still runs and removes
        // the folder.
        ASSERT_TRUE(scratch::MakeFile(m_dir + L"\\present.exe"));
    }
    void TearDown() override {
        for (const WrittenValue& v : m_values) {
            HKEY key = nullptr;
            if (RegOpenKeyExW(v.root, v.path.c_str(), 0, KEY_SET_VALUE | v.view, &key) == ERROR_SUCCESS) {
                // A null name addresses the key's default value. Failures are ignored so that the
                // remaining values are still removed.
                RegDeleteValueW(key, v.name.empty() ? nullptr : v.name.c_str());
                RegCloseKey(key);
            }
        }
        // Run keys that existed beforehand are not in this list, so they keep their other values.
        for (const CreatedKey& k : m_createdKeys) DeleteRegTree(k.root, k.path.c_str(), k.view);
        qpxtest::RemoveFolderTree(m_dir);
        ClearFileReferenceCache();
    }

    // Writes a value with a test-unique name (suffix appended to the prefix); returns the name.
    std::wstring Write(HKEY root, const std::wstring& path, REGSAM view, const std::wstring& suffix, DWORD type,
                       const void* data, DWORD bytes) {
        // The marker "(default)" selects the unnamed value, which cannot carry the unique prefix.
        // Any other suffix gives a name that belongs to this test alone.
        const std::wstring name = suffix == L"(default)" ? std::wstring() : m_prefix + suffix;
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        // The expectation above does not stop the function, so a failed open has to be caught
        // before the handle is used.
        if (!key) return name;
        // The disposition tells a new key from an existing one; teardown may delete just the new
        // ones.
        if (disposition == REG_CREATED_NEW_KEY) m_createdKeys.push_back({root, path, view});
        // Type and bytes are passed on exactly as given, which lets callers store text without a
        // terminator or with no bytes at all.
        EXPECT_EQ(RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        m_values.push_back({root, path, view, name});
        return name;
    }
    std::wstring WriteText(HKEY root, const std::wstring& path, REGSAM view, const std::wstring& suffix,
                           const std::wstring& text, DWORD type = REG_SZ) {
        // The size counts the terminating null: "abc" gives (3 + 1) * 2 = 8 bytes, and an empty
        // text still gives 2.
        return Write(root, path, view, suffix, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring Gone(const wchar_t* name) const { return m_dir + L"\\" + name; }

    std::wstring m_prefix;
    std::wstring m_dir;
    std::vector<WrittenValue> m_values;
    std::vector<CreatedKey> m_createdKeys;
};

// The pointers are borrowed from the category and hold until its list is changed or it is
// destroyed.
std::vector<const CProblem*> ProblemsNamed(const CCategory& category, const std::wstring& name) {
    std::vector<const CProblem*> found;
    for (const auto& p : category.m_arrProblems)
        if (p->m_strValueName == name) found.push_back(p.get());
    return found;
}

const std::wstring kMachineRun = std::wstring(L"HKEY_LOCAL_MACHINE\\") + kRunKeyPath;
const std::wstring kUserRun = std::wstring(L"HKEY_CURRENT_USER\\") + kRunKeyPath;
const std::wstring kUserRunMinus = std::wstring(L"HKEY_CURRENT_USER\\") + kRunMinusKeyPath;

TEST_F(StartupTest, TheEngineReportsRunValuesNamingMissingFiles) {
    // On a 32-bit system the two registry views would be the same key, and the 32-bit and 64-bit
    // cases could not be told apart.
    ASSERT_TRUE(IsWindows64());
    const std::wstring userGone = Gone(L"gone-user.exe");
    const std::wstring machine64Gone = Gone(L"gone-64.exe");
    const std::wstring machine32Gone = Gone(L"gone-32.exe");
    // The argument is part of the value. The reported data must keep it, although the file to look
    // for is the part before it.
    const std::wstring minusGone = Gone(L"gone-minus.exe") + L" -start";
    const std::wstring cu = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"UserGone", userGone);
    const std::wstring lm64 = WriteText(HKEY_LOCAL_MACHINE, kRunKeyPath, kRegView64, L"Machine64Gone", machine64Gone);
    const std::wstring lm32 = WriteText(HKEY_LOCAL_MACHINE, kRunKeyPath, kRegView32, L"Machine32Gone", machine32Gone);
    const std::wstring minus = WriteText(HKEY_CURRENT_USER, kRunMinusKeyPath, 0, L"MinusGone", minusGone);
    const std::wstring empty = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Empty", L"");
    // No bytes at all, not even a terminator, unlike the value before it. Both must be reported
    // with empty data.
    const std::wstring emptyNoNull = Write(HKEY_CURRENT_USER, kRunKeyPath, 0, L"EmptyNoNull", REG_SZ, L"", 0);
    // Checked with the variable expanded but reported as stored, with %SystemDrive% still in the
    // text.
    const std::wstring expandGone =
        WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"ExpandGone", L"%SystemDrive%\\qpx-gone\\x.exe", REG_EXPAND_SZ);
    const std::wstring present = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Present", m_dir + L"\\present.exe /tray");
    // Quotes and a different case must not hide an existing file, just as the "/tray" argument
    // above must not.
    const std::wstring presentLm = WriteText(HKEY_LOCAL_MACHINE, kRunKeyPath, kRegView32, L"Present32",
                                             L"\"" + m_dir + L"\\PRESENT.EXE\"");
    // This file is missing as well, yet the value must not be reported, because of the protected
    // program name.
    const std::wstring guarded = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Protected", Gone(L"svchost.exe"));
    const DWORD number = 1;
    const std::wstring dword = Write(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Dword", REG_DWORD, &number, sizeof(number));
    // The bytes are a proper path with its terminator, 9 characters or 18 bytes, so the value can
    // be passed over for its type alone.
    const std::wstring binary = Write(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Binary", REG_BINARY, L"C:\\x.exe", 18);
    std::wstring text259 = Gone(L"");
    // Pads the name so that folder, padding and the four characters of ".exe" come to exactly 259.
    text259 += std::wstring(259 - text259.size() - 4, L'n') + L".exe";
    ASSERT_EQ(text259.size(), 259u);
    const std::wstring longest = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"Longest", text259);
    // At 260 characters the value is no longer reported, while 259 is. With the terminator, 259
    // characters fill MAX_PATH exactly.
    const std::wstring tooLong = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"TooLong", text259 + L"x");
    // Eight characters, 16 bytes, without a null at the end. Such a value is passed over although
    // its file is missing.
    const wchar_t noNull[] = {L'C', L':', L'\\', L'x', L'.', L'e', L'x', L'e'};
    const std::wstring unterminated = Write(HKEY_CURRENT_USER, kRunKeyPath, 0, L"NoNull", REG_SZ, noNull, sizeof(noNull));

    CScanManager engine;  // the program's engine with its own category table
    ASSERT_TRUE(engine.CreateCategories(CategoryBit::Startup, 1));
    CCategory* category = engine.GetCategoryByBit(CategoryBit::Startup);
    ASSERT_NE(category, nullptr);
    EXPECT_NE(dynamic_cast<CStartup*>(category), nullptr);
    ASSERT_TRUE(engine.StartScan());
    // The worker fills the list, so it may be read only after it has finished.
    ASSERT_TRUE(engine.WaitForWorkers(kWorkerWaitMs));

    struct Expected {
        std::wstring name, key, data;
        // Both machine values are reported under the same key text; this flag is what separates
        // the 32-bit view from the 64-bit one.
        int b32Bit;
    } reported[] = {
        {cu, kUserRun, userGone, 0},
        {lm64, kMachineRun, machine64Gone, 0},
        {lm32, kMachineRun, machine32Gone, 1},
        {minus, kUserRunMinus, minusGone, 0},
        {empty, kUserRun, L"", 0},
        {emptyNoNull, kUserRun, L"", 0},
        {expandGone, kUserRun, L"%SystemDrive%\\qpx-gone\\x.exe", 0},
        {longest, kUserRun, text259, 0},
    };
    for (const Expected& e : reported) {
        auto found = ProblemsNamed(*category, e.name);
        // Has to be an assertion, since the next line takes the first element.
        ASSERT_EQ(found.size(), 1u) << WideToUtf8(e.name);
        const CProblem* p = found[0];
        EXPECT_EQ(p->m_nEntryType, 41);
        EXPECT_EQ(p->m_strKey, e.key);
        EXPECT_EQ(p->m_strValueData, e.data);
        EXPECT_EQ(p->m_strAltKey, L"");
        EXPECT_EQ(p->m_b32Bit, e.b32Bit) << WideToUtf8(e.name);
        EXPECT_EQ(p->m_arrDetails, std::vector<std::wstring>{e.name});
    }
    for (const std::wstring& name : {present, presentLm, guarded, dword, binary, tooLong, unterminated})
        EXPECT_TRUE(ProblemsNamed(*category, name).empty()) << WideToUtf8(name);

    // Sorted by the first detail, ignoring case.
    for (size_t i = 1; i < category->m_arrProblems.size(); ++i)
        EXPECT_LE(CompareNoCase(category->m_arrProblems[i - 1]->GetDetail(0), category->m_arrProblems[i]->GetDetail(0)), 0);
}

TEST_F(StartupTest, TheUnnamedDefaultValueGivesAnEntryWithoutAName) {
    HKEY probe = nullptr;
    // If the key exists, its default value may belong to the user and could not be told apart by a
    // unique name, so the test is skipped.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunMinusKeyPath, 0, KEY_READ, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "the Run- key exists already; its default value is not ours to change";
    }
    // The key is new here, so teardown removes all of it together with this value.
    WriteText(HKEY_CURRENT_USER, kRunMinusKeyPath, 0, L"(default)", L"");
    FsRedirectionOff redirection;
    CStartup category;
    EXPECT_EQ(category.Scan(), kScanFinished);
    auto found = ProblemsNamed(category, L"");
    // Other Run keys may have an unnamed value of their own, so the matches are narrowed down to
    // this key.
    std::vector<const CProblem*> minus;
    for (const CProblem* p : found)
        if (p->m_strKey == kUserRunMinus) minus.push_back(p);
    ASSERT_EQ(minus.size(), 1u);
    EXPECT_EQ(minus[0]->m_strValueData, L"");
    EXPECT_EQ(minus[0]->m_arrDetails, std::vector<std::wstring>{L""});
}

TEST_F(StartupTest, AStopSetBeforeTheScanGivesTwoAndNoProblems) {
    const std::wstring cu = WriteText(HKEY_CURRENT_USER, kRunKeyPath, 0, L"StopGone", Gone(L"gone-stop.exe"));
    // Manual-reset and already set. It stays set however often the scan looks at it, until
    // ResetEvent.
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(stop, nullptr);
    {
        FsRedirectionOff redirection;
        CStartup category;
        // The category gets the address of the handle, so the variable must outlive it. The inner
        // block ends the category's life before the handle is closed.
        category.SetContext(&stop, nullptr);
        EXPECT_EQ(category.Scan(), kScanStopped);
        EXPECT_EQ(category.GetProblemCount(), 0);
        ResetEvent(stop);
        // The same object scans again, which shows that an earlier stop leaves nothing behind that
        // would block or shorten the next scan.
        EXPECT_EQ(category.Scan(), kScanFinished);
        EXPECT_EQ(ProblemsNamed(category, cu).size(), 1u) << "the value is found once the stop is cleared";
    }
    CloseHandle(stop);

    // Through the engine's worker: the end message says "stopped".
    HWND notify = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // A message-only window is enough, as posted messages wait in this thread's queue until they
    // are fetched below.
    ASSERT_NE(notify, nullptr);
    CScanManager engine;
    ASSERT_TRUE(engine.CreateCategories(CategoryBit::Startup, 1));
    engine.m_hNotifyWnd = notify;
    // Set before the start, so the result depends on StartScan leaving the event as it is.
    SetEvent(engine.m_hStopEvent);
    ASSERT_TRUE(engine.StartScan());
    ASSERT_TRUE(engine.WaitForWorkers(kWorkerWaitMs));
    EXPECT_EQ(engine.GetProblemCount(CategoryBit::Startup), 0);
    MSG msg;
    // Equal bounds pick out a single message number. The worker has ended by now, so its message
    // is already queued: WM_USER + 2 must be there and WM_USER + 1 must not.
    EXPECT_TRUE(PeekMessageW(&msg, notify, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, notify, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    DestroyWindow(notify);
}

}  // namespace
