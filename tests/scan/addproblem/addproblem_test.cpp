// The gate every finding passes: protected keys, roots, the user's lists, duplicates over all
// categories, the administrator's write test, and the log line of what passes.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/App.h"
#include "framework/Lock.h"
#include "framework/Strings.h"
#include "scan/ScanManager.h"
#include "scan/ScanSeams.h"
#include "tests/scan/enginesupport/ScanEngineTestSupport.h"

namespace {

using scantest::RegistryFixture;
using scantest::TestCategory;
using scantest::TestSystem;

// A plain function rather than a lambda or a method, so its address can go into the factory table
// below.
std::unique_ptr<CCategory> MakeTestCategory() { return std::make_unique<TestCategory>(); }

// Both bits get the same factory, so the two categories differ only in their bit. What differs
// between a and b in the tests then comes from the gate, not from the category class.
CategoryFactoryTable TwoTestCategories() {
    return CategoryFactoryTable().Set(CategoryBit::AppPaths, &MakeTestCategory).Set(CategoryBit::Startup, &MakeTestCategory);
}

// Builds the exact text the log is searched for. The blank before the line break follows the name,
// data and alternate key but not the type or key, so changing one blank here breaks the
// comparison.
std::wstring InvalidEntryLog(int type, const std::wstring& key, const std::wstring& name, const std::wstring& data,
                             const std::wstring& alt, int b32Bit) {
    return L"Invalid Entry Found :\r\n EntryType:" + std::to_wstring(type) + L"\r\n Key:" + key + L"\r\n ValueName:" +
           name + L" \r\n ValueData:" + data + L" \r\n AlternateKey:" + alt + L" \r\n 32BitEntry:" +
           std::to_wstring(b32Bit);
}

// Each test gets one engine with two empty categories. a and b are plain pointers obtained from
// that engine, so they must not be used once m_engine is reset.
class AddProblemTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        scantest::UseScratchDataFolder();
        m_engine = std::make_unique<CScanManager>(TwoTestCategories());
        ASSERT_TRUE(m_engine->CreateCategories(CategoryBit::AppPaths | CategoryBit::Startup, 2));
        // Start with empty exclusion and temporary lists; a test that needs entries sets its own
        // before adding.
        m_engine->SetUserLists(ScanUserLists{});
        a = m_engine->GetCategoryByBit(CategoryBit::AppPaths);
        b = m_engine->GetCategoryByBit(CategoryBit::Startup);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override {
        // The engine goes before the base fixture cleans up, the reverse of the order in SetUp.
        m_engine.reset();
        RegistryFixture::TearDown();
    }
    // Returns the new finding's index within category c, or -1 when the gate rejects it. b32Bit is
    // last here so it can have a default, while AddProblem takes it first.
    int Add(CCategory* c, int type, const std::wstring& key, const std::wstring& name = L"",
            const std::wstring& data = L"", const std::wstring& alt = L"", int b32Bit = 0) {
        return c->AddProblem(b32Bit, type, c, key, name, data, alt);
    }

    std::unique_ptr<CScanManager> m_engine;
    CCategory* a = nullptr;
    CCategory* b = nullptr;
};

TEST_F(AddProblemTest, AcceptedFindingIsLoggedAndCarriesTheHolder) {
    ScopedScanSystemCalls system(TestSystem(false));
    // Length of the log so far. Counting starts from this point, so lines written earlier cannot
    // satisfy the checks below.
    const size_t mark = scantest::ReadLogText().size();
    const std::wstring key = FullKey(L"Run");
    EXPECT_EQ(0, Add(a, 41, key, L"Tool", L"C:\\Gone\\tool.exe", L"", 1));
    // Same type and key as the first finding, but another name and data, so it is no duplicate and
    // gets index 1.
    EXPECT_EQ(1, Add(a, 41, key, L"Other", L"C:\\Gone\\other.exe"));
    ASSERT_EQ(2u, a->m_arrProblems.size());
    const CProblem& p = *a->m_arrProblems[0];
    EXPECT_EQ(41, p.m_nEntryType);
    EXPECT_EQ(1, p.m_b32Bit);
    EXPECT_EQ(1, p.m_bChecked);
    EXPECT_EQ(m_engine->m_pBackupHolder, p.m_pBackupHolder);
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, InvalidEntryLog(41, key, L"Tool", L"C:\\Gone\\tool.exe", L"", 1)));
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, InvalidEntryLog(41, key, L"Other", L"C:\\Gone\\other.exe", L"", 0)));
}

TEST_F(AddProblemTest, GateTable) {
    ScopedScanSystemCalls system(TestSystem(false));
    struct Case {
        const char* what;
        int type;
        std::wstring key;
        std::wstring name;
        std::vector<std::wstring> exclude;
        std::vector<std::wstring> temp;
        bool accepted;
    };
    // k carries the root name, while Path() in the lists is the path without it. The list rows
    // therefore also show that an entry matches in the middle of a key.
    const std::wstring k = FullKey(L"Entry");
    // Several rows differ in one point: types 28 and 0 share key, name and temporary list, yet
    // only 28 is rejected. Type 33 carries a file path in the name, and that path decides the
    // result. An empty list entry must match nothing, although empty text is contained in any key.
    const Case cases[] = {
        {"plain finding", 41, k, L"v", {}, {}, true},
        {"protected word inside a component", 41, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Navigator", L"v", {}, {}, false},
        {"protected identifier fragment", 0, L"HKEY_CLASSES_ROOT\\CLSID\\{12345678-1234-11d2-8888-123456789abc}", L"", {}, {}, false},
        {"root name in lower case", 41, L"hkey_current_user\\Software\\Example", L"v", {}, {}, false},
        {"unknown root", 41, L"HKEY_DYN_DATA\\Example", L"v", {}, {}, false},
        {"no backslash", 41, L"HKEY_CURRENT_USER", L"v", {}, {}, false},
        {"the root alone", 1, L"HKEY_CURRENT_USER\\", L"", {}, {}, false},
        {"excluded key, other case", 0, L"HKEY_CLASSES_ROOT\\CLSID\\{QPX-X}", L"", {L"hkey_classes_root\\clsid"}, {}, false},
        {"excluded text inside a longer name", 41, k + L"Longer", L"v", {L"ENTRYLONG"}, {}, false},
        {"empty exclusion entry", 41, k, L"w", {L""}, {}, true},
        {"history finding under a temporary key", 28, k, L"h", {}, {Path()}, false},
        {"other type under a temporary key", 0, k, L"h", {}, {Path()}, true},
        {"empty temporary entry", 27, k, L"g", {}, {L""}, true},
        {"shared file naming a protected file", 33, k, L"C:\\Windows\\System32\\ntdll.dll", {}, {}, false},
        {"shared file naming another file", 33, k, L"C:\\Gone\\lib.dll", {}, {}, true},
    };
    for (const Case& c : cases) {
        // A new engine for each row: no earlier row can turn a finding into a duplicate, and an
        // accepted one has index 0.
        CScanManager engine(TwoTestCategories());
        ASSERT_TRUE(engine.CreateCategories(CategoryBit::AppPaths, 1));
        engine.SetUserLists(ScanUserLists{c.exclude, c.temp});
        CCategory* cat = engine.GetCategoryByBit(CategoryBit::AppPaths);
        const int index = cat->AddProblem(0, c.type, cat, c.key, c.name, L"", L"");
        EXPECT_EQ(c.accepted ? 0 : -1, index) << c.what;
        EXPECT_EQ(c.accepted ? 1u : 0u, cat->m_arrProblems.size()) << c.what;
        cat->AddDetail(index, L"detail");  // a rejected finding gets none, and nothing breaks
    }
}

TEST_F(AddProblemTest, RejectionLeavesNoLogLine) {
    ScopedScanSystemCalls system(TestSystem(false));
    m_engine->SetUserLists(ScanUserLists{{Path()}, {}});
    const size_t mark = scantest::ReadLogText().size();
    EXPECT_EQ(-1, Add(a, 41, FullKey(L"Run"), L"Tool", L"C:\\x.exe"));
    // Searches for the key alone, not the whole entry, so a log line of any form that mentions it
    // would fail the test.
    EXPECT_EQ(0u, scantest::CountInLogSince(mark, FullKey(L"Run")));
}

// Indexes count per category: b's first accepted finding gets 0 although a already holds one. A
// rejected finding uses up no index.
TEST_F(AddProblemTest, DuplicatesAcrossCategoriesIgnoreTypeAndCase) {
    ScopedScanSystemCalls system(TestSystem(false));
    const std::wstring key = FullKey(L"Dup");
    EXPECT_EQ(0, Add(a, 13, key, L"Name", L"C:\\Data.exe", L"Alt"));
    EXPECT_EQ(-1, Add(b, 41, key, L"name", L"c:\\data.EXE", L"ALT"));  // same finding, another category
    EXPECT_EQ(0, Add(b, 41, key, L"Name", L"C:\\Data.exe", L"Alt", 1));  // the other view's
    EXPECT_EQ(1, Add(b, 41, key, L"Name", L"C:\\Data.exe", L""));        // another alternate key
    EXPECT_EQ(-1, Add(a, 41, key, L"Name", L"C:\\Data.exe", L"Alt"));   // also within one category

    // A key under the classes root is the same key under the machine's Classes.
    EXPECT_EQ(1, Add(a, 17, L"HKEY_CLASSES_ROOT\\QpxFooType", L"", L"C:\\icon.ico"));
    EXPECT_EQ(-1, Add(b, 17, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\QpxFooType", L"", L"C:\\icon.ico"));
}

// The blocks share category a, so the accepted indexes run on through them: 0, 1, 2, 3.
TEST_F(AddProblemTest, AdministratorOnlyKeepsWhatItCanChange) {
    const std::wstring missing = FullKey(L"NotThere");
    {
        ScopedScanSystemCalls system(TestSystem(true));
        EXPECT_EQ(0, Add(a, 41, FullKey(), L"v"));     // the key exists and opens for writing
        EXPECT_EQ(-1, Add(a, 41, missing, L"v"));      // missing: rejected
        EXPECT_EQ(1, Add(a, 27, missing, L"mru"));     // history types skip the test
        // The write test must only look: after two findings naming the missing key, it still must
        // not exist.
        UniqueHKey probe;
        EXPECT_NE(ERROR_SUCCESS, OpenRegKey(HKEY_CURRENT_USER, Path(L"NotThere").c_str(), KEY_READ, probe));
    }
    {
        ScopedScanSystemCalls system(TestSystem(false));
        // The same key and name were rejected above. Acceptance here shows that a rejected finding
        // is not remembered as a duplicate.
        EXPECT_EQ(2, Add(a, 41, missing, L"v"));  // not an administrator: no write test
    }
    {
        ScanSystemCalls protectedKeys = TestSystem(false);
        // Replaces one call in a local copy of the table, so every key asked about counts as
        // protected.
        protectedKeys.IsSfcProtectedKey = [](HKEY, const std::wstring&, REGSAM) { return true; };
        ScopedScanSystemCalls system(protectedKeys);
        EXPECT_EQ(-1, Add(a, 41, FullKey(L"Other"), L"v"));  // Windows protects it
        EXPECT_EQ(3, Add(a, 40, L"", L""));                   // file types are not asked
    }
}

TEST_F(AddProblemTest, ShortcutsSkipKeyTestsButNotTheListsOrDuplicates) {
    ScopedScanSystemCalls system(TestSystem(true));
    m_engine->SetUserLists(ScanUserLists{{L"c:\\excluded"}, {}});
    const size_t mark = scantest::ReadLogText().size();
    const std::wstring link = L"C:\\Google\\Gone Tool.lnk";  // holds a protected word; not a key
    EXPECT_EQ(0, Add(a, 34, link));
    // Shortcuts have a log form of their own, with no blank before "Link".
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"Invalid Shortcut :\r\n EntryType:34\r\nLink:" + link));
    EXPECT_EQ(-1, Add(b, 34, link));                                 // duplicate
    EXPECT_EQ(-1, Add(a, 34, L"C:\\Excluded\\Old.lnk"));             // exclusion list
    // Start-menu shortcuts carry no key: never a duplicate of each other.
    EXPECT_EQ(0, Add(b, 40, L""));
    EXPECT_EQ(1, Add(b, 40, L""));
    EXPECT_EQ(2u, scantest::CountInLogSince(mark, InvalidEntryLog(40, L"", L"", L"", L"", 0)));
}

TEST_F(AddProblemTest, WithoutAnEngineTheApplicationsListsAreRead) {
    ScopedScanSystemCalls system(TestSystem(false));
    CKUVApp& app = GetApp();
    std::vector<std::wstring> saved;
    {
        // The application's list is shared, so it is swapped under its lock, and the block
        // releases the lock before AddProblem reads the list.
        ScopedLock lock(app.m_ListLock);
        saved = app.m_arrExcludeList;
        app.m_arrExcludeList = {Path(L"Blocked")};
    }
    // Created directly, with no engine behind it, and the calls pass a null category where the
    // other tests pass the category itself.
    TestCategory alone;
    EXPECT_EQ(-1, alone.AddProblem(0, 41, nullptr, FullKey(L"Blocked\\Run"), L"v", L"", L""));
    EXPECT_EQ(0, alone.AddProblem(0, 41, nullptr, FullKey(L"Open\\Run"), L"v", L"", L""));
    EXPECT_EQ(-1, alone.AddProblem(0, 41, nullptr, FullKey(L"Open\\Run"), L"v", L"", L""));  // its own duplicate
    {
        // Puts the shared list back for later tests. The checks above are EXPECT, not ASSERT, so a
        // failed one still reaches this block.
        ScopedLock lock(app.m_ListLock);
        app.m_arrExcludeList = saved;
    }
}

}  // namespace
