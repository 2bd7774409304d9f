// The repair of problems by entry type: every registry type on a fixture of its own, in
// both views, inside one backup session, then undone from the files the session left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/RegistryKey.h"
#include "repair/Backup.h"
#include "repair/FixProblem.h"
#include "scan/Category.h"
#include "scan/ScanManager.h"
#include "scan/categories/CategorySoftware.h"
#include "tests/repair/support/RepairTestSupport.h"

using namespace repair_test;

namespace {

class TestCategory : public CCategory {
public:
    int Scan() override { return kScanFinished; }
    int GetItemCount() override { return 0; }
};

void NoMessage(const std::wstring&) {}

struct FixCase {
    std::string label;
    int type;
    std::wstring key;  // below the case's base key, or a full path when it starts with "HKEY_"
    std::wstring altKey;
    std::wstring valueName;
    bool repaired;
    std::function<void(const std::wstring& base, REGSAM view)> build;
    std::function<void(const std::wstring& base, REGSAM view)> check;
};

std::wstring Full(const std::wstring& base, const std::wstring& rel) {
    if (rel.empty() || rel.rfind(L"HKEY_", 0) == 0 || rel.find(L':') != std::wstring::npos) return rel;
    return L"HKEY_LOCAL_MACHINE\\" + base + L"\\" + rel;
}

// base\Parent (one value) \Key (values v, other) and base\Alt (one value).
void BuildStandard(const std::wstring& base, REGSAM view) {
    HKEY parent = CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Parent", view);
    SetText(parent, L"kept", REG_SZ, L"parent value");
    ::RegCloseKey(parent);
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Parent\\Key", view);
    SetText(key, L"v", REG_SZ, L"C:\\missing\\file.dll");
    SetText(key, L"other", REG_SZ, L"stays");
    ::RegCloseKey(key);
    HKEY alt = CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Alt", view);
    SetText(alt, L"", REG_SZ, L"alt default");
    ::RegCloseKey(alt);
}

std::function<void(const std::wstring&, REGSAM)> Gone(std::vector<std::wstring> gone, std::vector<std::wstring> kept) {
    return [gone, kept](const std::wstring& base, REGSAM view) {
        for (const auto& g : gone) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base + L"\\" + g, view)) << WideToUtf8(g);
        for (const auto& k : kept) EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, base + L"\\" + k, view)) << WideToUtf8(k);
    };
}

std::wstring ReadText(const std::wstring& path, const std::wstring& name, REGSAM view, bool* exists = nullptr) {
    CRegistryKey key(HKEY_LOCAL_MACHINE);
    key.SetAccess(KEY_READ | view);
    std::wstring text;
    bool found = key.Open(HKEY_LOCAL_MACHINE, path) && key.ReadString(name, text);
    if (exists) *exists = found;
    return text;
}

std::vector<FixCase> Cases() {
    std::vector<FixCase> cases;
    for (int t : {1, 4, 5, 8, 9, 10, 18, 20, 35, 38})
        cases.push_back({"alternate key first", t, L"Parent\\Key", L"Alt", L"", true, BuildStandard,
                         Gone({L"Alt"}, {L"Parent\\Key"})});
    cases.push_back({"no alternate: the key", 1, L"Parent\\Key", L"", L"", true, BuildStandard,
                     Gone({L"Parent\\Key"}, {L"Parent", L"Alt"})});
    for (int t : {0, 7, 19, 21})
        cases.push_back({"key and its emptied parent", t, L"Parent\\Key", L"", L"", true, BuildStandard,
                         Gone({L"Parent"}, {L"Alt"})});
    cases.push_back({"parent with another sub-key stays", 0, L"Parent\\Key", L"", L"", true,
                     [](const std::wstring& base, REGSAM view) {
                         BuildStandard(base, view);
                         ::RegCloseKey(CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Parent\\Sibling", view));
                     },
                     Gone({L"Parent\\Key"}, {L"Parent\\Sibling"})});
    cases.push_back({"alternate and its parent", 7, L"Parent\\Key", L"Alt\\Leaf", L"", true,
                     [](const std::wstring& base, REGSAM view) {
                         BuildStandard(base, view);
                         ::RegCloseKey(CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Alt\\Leaf", view));
                     },
                     Gone({L"Alt"}, {L"Parent\\Key"})});
    for (int t : {3, 6, 11, 12, 13, 15, 17, 22, 36, 39, 14, 16})
        cases.push_back({"the key, never the alternate", t, L"Parent\\Key", L"Alt", L"", true, BuildStandard,
                         Gone({L"Parent\\Key"}, {L"Parent", L"Alt"})});
    cases.push_back({"an uninstall entry naming a value still goes as a whole", 36, L"Parent\\Key", L"", L"v", true,
                     BuildStandard, Gone({L"Parent\\Key"}, {L"Parent"})});
    for (int t : {2, 23, 24, 25, 28, 29, 30, 31, 33, 41, 42, 43})
        cases.push_back({"the value", t, L"Parent\\Key", L"", L"v", true, BuildStandard,
                         [](const std::wstring& base, REGSAM view) {
                             bool exists = true;
                             ReadText(base + L"\\Parent\\Key", L"v", view, &exists);
                             EXPECT_FALSE(exists);
                             EXPECT_EQ(L"stays", ReadText(base + L"\\Parent\\Key", L"other", view));
                         }});
    cases.push_back({"a value already gone stays a problem", 2, L"Parent\\Key", L"", L"absent", false, BuildStandard,
                     Gone({}, {L"Parent\\Key"})});
    cases.push_back({"history extension key with its parent", 26, L"Ext", L"Ext\\.abc", L"", true,
                     [](const std::wstring& base, REGSAM view) {
                         BuildStandard(base, view);
                         ::RegCloseKey(CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Ext\\.abc\\OpenWithList", view));
                     },
                     Gone({L"Ext"}, {L"Parent"})});
    cases.push_back({"history extension key: the problem's key when the alternate is gone", 26, L"Parent\\Key",
                     L"Missing\\.x", L"", true, BuildStandard, Gone({L"Parent"}, {L"Alt"})});
    cases.push_back({"order list loses the letter", 27, L"Mru", L"", L"c", true,
                     [](const std::wstring& base, REGSAM view) {
                         HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Mru", view);
                         SetText(key, L"a", REG_SZ, L"a.txt");
                         SetText(key, L"b", REG_SZ, L"b.txt");
                         SetText(key, L"c", REG_SZ, L"c.txt");
                         SetText(key, L"MRUList", REG_SZ, L"bca");
                         ::RegCloseKey(key);
                     },
                     [](const std::wstring& base, REGSAM view) {
                         bool exists = true;
                         ReadText(base + L"\\Mru", L"c", view, &exists);
                         EXPECT_FALSE(exists);
                         EXPECT_EQ(L"ba", ReadText(base + L"\\Mru", L"MRUList", view));
                     }});
    cases.push_back({"a longer entry name leaves the order list alone", 27, L"Mru", L"", L"item1", true,
                     [](const std::wstring& base, REGSAM view) {
                         HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, base + L"\\Mru", view);
                         SetText(key, L"item1", REG_SZ, L"x.txt");
                         SetText(key, L"MRUList", REG_SZ, L"aitem1");
                         ::RegCloseKey(key);
                     },
                     [](const std::wstring& base, REGSAM view) {
                         EXPECT_EQ(L"aitem1", ReadText(base + L"\\Mru", L"MRUList", view));
                     }});
    cases.push_back({"sound event emptied", 37, L"Parent\\Key", L"", L"v", true, BuildStandard,
                     [](const std::wstring& base, REGSAM view) {
                         bool exists = false;
                         EXPECT_EQ(L"", ReadText(base + L"\\Parent\\Key", L"v", view, &exists));
                         EXPECT_TRUE(exists);
                     }});
    cases.push_back({"a shortcut already gone stays a problem", 34, L"C:\\no\\such.lnk", L"", L"", false, BuildStandard,
                     Gone({}, {L"Parent\\Key"})});
    cases.push_back({"a start-menu shortcut already gone stays a problem", 40, L"C:\\no\\such either.lnk", L"", L"", false,
                     BuildStandard, Gone({}, {L"Parent\\Key"})});
    for (int t : {44, -1})
        cases.push_back({"unknown entry type", t, L"Parent\\Key", L"", L"", false, BuildStandard, Gone({}, {L"Parent\\Key"})});
    cases.push_back({"a key without a root", 1, L"HKEY_LOCAL_MACHINE", L"", L"", false, BuildStandard,
                     Gone({}, {L"Parent\\Key"})});
    cases.push_back({"a root that is no root", 1, L"HKEY_NOWHERE\\Software", L"", L"", false, BuildStandard,
                     Gone({}, {L"Parent\\Key"})});
    return cases;
}

class FixProblemTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetRepairSystemCalls({nullptr, &NoMessage}); }
    void TearDown() override { SetRepairSystemCalls(m_previous); }
    RepairSystemCalls m_previous{};
};

}  // namespace

TEST(FixProblemUrl, ToFileUrl) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\My Files\\[1].htm", L"file:///C:/My%20Files/%5B1%5D.htm"},
        {L"", L""},
        {L"a b", L"file:///a%20b"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.first;
        ToFileUrl(text);
        EXPECT_EQ(c.second, text);
    }
}

TEST_F(FixProblemTest, EveryTypeRepairedAndUndone) {
    InstallRepairServices();
    for (const auto& v : TestViews()) {
        SCOPED_TRACE(v.name);
        ScratchEnvironment env(L"fix");
        ScratchKey scratch(L"fix");
        const REGSAM view = ViewSam(v.view64);
        const auto cases = Cases();
        for (size_t i = 0; i < cases.size(); ++i) cases[i].build(scratch.Path() + FormatString(L"\\C%u", unsigned(i)), view);
        const std::string before = DumpKey(HKEY_LOCAL_MACHINE, scratch.Path(), view);

        BackupHolder holder;
        TestCategory category;
        category.SetContext(nullptr, &holder);
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::wstring base = scratch.Path() + FormatString(L"\\C%u", unsigned(i));
            auto problem = std::make_unique<CProblem>();
            problem->m_nEntryType = cases[i].type;
            problem->m_strKey = Full(base, cases[i].key);
            problem->m_strAltKey = Full(base, cases[i].altKey);
            problem->m_strValueName = cases[i].valueName;
            problem->m_b32Bit = v.view64 ? 0 : 1;
            problem->m_pBackupHolder = &holder;
            problem->m_strValueData = FormatString(L"case %u", unsigned(i));
            problem->m_arrDetails = {problem->m_strValueData, problem->m_strKey};  // detail 1: a shortcut's file
            category.AppendProblem(std::move(problem));
        }
        RegErrsFixedLast = 0;
        const DWORD tillBefore = RegErrsFixedTillDate;
        std::vector<const CProblem*> records;
        for (const auto& p : category.m_arrProblems) records.push_back(p.get());

        BeginBackupSession(&holder);
        EXPECT_EQ(kScanFinished, category.FixProblems());
        EndBackupSession(&holder);

        size_t expectedRepaired = 0;
        std::vector<std::wstring> remaining;
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label + " type " + std::to_string(cases[i].type));
            cases[i].check(scratch.Path() + FormatString(L"\\C%u", unsigned(i)), view);
            if (cases[i].repaired)
                ++expectedRepaired;
            else
                remaining.push_back(FormatString(L"case %u", unsigned(i)));
        }
        // What failed stays in the list, still selected; what was repaired left it but lives on.
        std::vector<std::wstring> left;
        for (const auto& p : category.m_arrProblems) {
            left.push_back(p->m_strValueData);
            EXPECT_EQ(1, p->m_bChecked);
        }
        EXPECT_EQ(remaining, left);
        // Without an engine the category itself keeps what it removed; every record is still
        // readable.
        EXPECT_EQ(expectedRepaired, category.GetKeptProblemCount());
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(FormatString(L"case %u", unsigned(i)), records[i]->m_strValueData);
        // The counters count repairs that succeeded.
        EXPECT_EQ(expectedRepaired, RegErrsFixedLast);
        EXPECT_EQ(tillBefore + expectedRepaired, RegErrsFixedTillDate);
        CRegistryKey product(HKEY_CURRENT_USER);
        DWORD stored = 0;
        ASSERT_TRUE(product.Open(HKEY_CURRENT_USER, GetProductKeyPath()));
        EXPECT_TRUE(product.ReadDword(L"RegErrsFixedLast", &stored));
        EXPECT_EQ(expectedRepaired, stored);

        CBackup undo;
        undo.m_strRecordPath = env.PartialBackups() + L"00000001.rmx";
        ASSERT_TRUE(undo.Serialize(false));
        EXPECT_TRUE(undo.UndoAll());
        EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, scratch.Path(), view));
    }
}

TEST_F(FixProblemTest, RemovedProblemsLiveUntilTheEngineDeletesItsCategories) {
    InstallRepairServices();
    ScratchEnvironment env(L"kept");
    ScratchKey scratch(L"kept");
    BuildStandard(scratch.Path(), ViewSam(false));
    CScanManager engine{CategoryFactoryTable()};
    auto owned = std::make_unique<TestCategory>();
    TestCategory* category = owned.get();
    ASSERT_TRUE(engine.SetCategory(0x800, std::move(owned)));
    engine.RefreshMask();
    const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + scratch.Path() + L"\\Alt";
    auto problem = std::make_unique<CProblem>();
    problem->m_nEntryType = 1;
    problem->m_strKey = key;
    problem->m_b32Bit = 1;
    problem->m_pBackupHolder = engine.m_pBackupHolder;
    const CProblem* record = problem.get();
    category->AppendProblem(std::move(problem));

    BeginBackupSession(engine.m_pBackupHolder);
    EXPECT_EQ(kScanFinished, category->FixProblems());
    EndBackupSession(engine.m_pBackupHolder);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Alt", ViewSam(false)));
    EXPECT_EQ(0, category->GetProblemCount());
    EXPECT_EQ(0u, category->GetKeptProblemCount());  // the engine keeps it, not the category
    ASSERT_EQ(1u, engine.GetRemovedProblemCount());
    EXPECT_EQ(key, record->m_strKey);
    EXPECT_EQ(1, record->m_nEntryType);

    EXPECT_TRUE(engine.DeleteCategories());
    EXPECT_EQ(0u, engine.GetRemovedProblemCount());
}

namespace {

// Values of the test below the system's installer folders key, in the views of the run;
// removed at the end, and the key too when the test made it and nothing else is left in it.
class InstallerFoldersTest : public FixProblemTest {
protected:
    void TearDown() override {
        for (const auto& v : TestViews()) {
            const REGSAM view = ViewSam(v.view64);
            HKEY key = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath.c_str(), 0, KEY_ALL_ACCESS | view, &key) !=
                ERROR_SUCCESS)
                continue;
            for (const auto& name : m_names) ::RegDeleteValueW(key, name.c_str());
            DWORD subKeys = 0, values = 0;
            const bool empty = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                                  nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                               subKeys == 0 && values == 0;
            ::RegCloseKey(key);
            if (empty && m_made[v.view64]) DeleteRegTree(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath.c_str(), view);
        }
        FixProblemTest::TearDown();
    }
    void AddFolder(const std::wstring& folder, REGSAM view, bool view64) {
        if (!KeyExists(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath, view)) m_made[view64] = true;
        m_names.push_back(folder);
        HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath, view);
        ASSERT_NE(nullptr, key);
        SetText(key, folder.c_str(), REG_SZ, L"");
        ::RegCloseKey(key);
    }
    bool HasValue(const std::wstring& name, REGSAM view) {
        bool exists = false;
        ReadText(InstallerFoldersKeyPath, name, view, &exists);
        return exists;
    }
    std::vector<std::wstring> m_names;
    bool m_made[2] = {false, false};
};

}  // namespace

// A finding of one installer folder takes only its value: the key, with the folders of
// every other program, stays, and undo brings the value back.
TEST_F(InstallerFoldersTest, OneFolderValueGoesNeverTheKey) {
    InstallRepairServices();
    for (const auto& v : TestViews()) {
        SCOPED_TRACE(v.name);
        ScratchEnvironment env(L"folders");
        const REGSAM view = ViewSam(v.view64);
        const std::wstring gone = FormatString(L"C:\\QpxRepairTestGone_%lu_%d\\", ::GetCurrentProcessId(), int(v.view64));
        const std::wstring kept = FormatString(L"C:\\QpxRepairTestKept_%lu_%d\\", ::GetCurrentProcessId(), int(v.view64));
        AddFolder(gone, view, v.view64);
        AddFolder(kept, view, v.view64);

        BackupHolder holder;
        TestCategory category;
        category.SetContext(nullptr, &holder);
        auto problem = std::make_unique<CProblem>();
        problem->m_nEntryType = kProblemTypeSoftwareUninstall;
        problem->m_strKey = L"HKEY_LOCAL_MACHINE\\" + InstallerFoldersKeyPath;
        problem->m_strValueName = gone;
        problem->m_b32Bit = v.view64 ? 0 : 1;
        problem->m_pBackupHolder = &holder;
        ASSERT_TRUE(IsInstallerFolderProblem(*problem));
        const CProblem* record = problem.get();
        category.AppendProblem(std::move(problem));

        BeginBackupSession(&holder);
        EXPECT_EQ(kScanFinished, category.FixProblems());
        EndBackupSession(&holder);
        EXPECT_EQ(0, category.GetProblemCount());
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath, view));
        EXPECT_FALSE(HasValue(gone, view));
        EXPECT_TRUE(HasValue(kept, view));
        ASSERT_EQ(1u, category.GetKeptProblemCount());
        EXPECT_EQ(kProblemTypeSoftwareUninstall, record->m_nEntryType);

        CBackup undo;
        undo.m_strRecordPath = env.PartialBackups() + L"00000001.rmx";
        ASSERT_TRUE(undo.Serialize(false));
        EXPECT_TRUE(undo.UndoAll());
        EXPECT_TRUE(HasValue(gone, view));
        EXPECT_TRUE(HasValue(kept, view));
    }
}

TEST_F(FixProblemTest, FileExtsListKeepsTheMissingAlternateOutOfLaterScans) {
    InstallRepairServices();
    ScratchEnvironment env(L"fileexts");
    BackupHolder holder;
    TestCategory category;
    auto problem = std::make_unique<CProblem>();
    problem->m_nEntryType = 26;
    problem->m_strKey = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
    const std::wstring alt = FormatString(L"Software\\QpxRepairTestNoSuchKey_%lu\\.qpx", ::GetCurrentProcessId());
    problem->m_strAltKey = L"HKEY_CURRENT_USER\\" + alt;
    problem->m_pBackupHolder = &holder;
    BeginBackupSession(&holder);
    EXPECT_TRUE(category.FixProblem(problem.get()));
    EndBackupSession(&holder);
    bool listed = false;
    {
        ScopedLock lock(GetApp().m_ListLock);
        for (const auto& e : GetApp().m_arrExcludeList) listed = listed || e == alt;
    }
    EXPECT_TRUE(listed);
}

TEST_F(FixProblemTest, NothingSelectedAndStopRequest) {
    InstallRepairServices();
    ScratchEnvironment env(L"stop");
    ScratchKey scratch(L"stop");
    BuildStandard(scratch.Path(), ViewSam(false));
    BackupHolder holder;
    TestCategory category;
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    category.SetContext(&stop, &holder);
    auto problem = std::make_unique<CProblem>();
    problem->m_nEntryType = 1;
    problem->m_strKey = L"HKEY_LOCAL_MACHINE\\" + scratch.Path() + L"\\Alt";
    problem->m_bChecked = 0;
    problem->m_b32Bit = 1;
    problem->m_pBackupHolder = &holder;
    category.AppendProblem(std::move(problem));
    RegErrsFixedLast = 5;
    const DWORD till = RegErrsFixedTillDate;
    BeginBackupSession(&holder);
    EXPECT_EQ(kScanFinished, category.FixProblems());
    EXPECT_EQ(5u, RegErrsFixedLast);
    category.m_arrProblems[0]->m_bChecked = 1;
    ::SetEvent(stop);
    EXPECT_EQ(kScanStopped, category.FixProblems());
    EndBackupSession(&holder);
    EXPECT_EQ(1, category.GetProblemCount());
    EXPECT_EQ(till, RegErrsFixedTillDate);
    EXPECT_EQ(5u, RegErrsFixedLast);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Alt", ViewSam(false)));
    ::CloseHandle(stop);
}

namespace {
std::vector<std::wstring> g_statusTexts;
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && lp) g_statusTexts.push_back(reinterpret_cast<const wchar_t*>(lp));
    return ::CallWindowProcW(g_staticProc, hwnd, msg, wp, lp);
}
}  // namespace

// Three selected problems, the second of which cannot be repaired: the status line counts
// every problem processed, the counters only the two repairs, the failed one stays.
TEST_F(FixProblemTest, StatusLineAndCounters) {
    InstallRepairServices();
    ScratchEnvironment env(L"status");
    ScratchKey scratch(L"status");
    const REGSAM view = ViewSam(false);
    std::wstring langFile;
    GetUserDataFolder(langFile);
    langFile += L"\\test_lang.ini";
    const char ini[] = "[RESOURCESTRING]\r\nIDS_ERRORS_PROCESSED=%d of %d\r\n";
    HANDLE f = ::CreateFileW(langFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(f, ini, sizeof ini - 1, &written, nullptr);
    ::CloseHandle(f);
    const std::wstring previousLang = GetApp().m_LanguageTable.GetFile();
    GetApp().m_LanguageTable.SetFile(false, langFile);

    for (const wchar_t* k : {L"\\A", L"\\C"}) ::RegCloseKey(CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path() + k, view));
    CScanManager engine;
    HWND status = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, status);
    g_statusTexts.clear();
    g_staticProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
    engine.m_pStatusText = status;

    TestCategory category;
    category.SetScanManager(&engine);
    category.SetContext(nullptr, engine.m_pBackupHolder);
    for (const wchar_t* k : {L"\\A", L"\\B\\Missing\\Value", L"\\C"}) {
        auto problem = std::make_unique<CProblem>();
        problem->m_nEntryType = k[1] == L'B' ? 2 : 1;  // the middle one: a value of a key that is not there
        problem->m_strKey = L"HKEY_LOCAL_MACHINE\\" + scratch.Path() + k;
        problem->m_strValueName = L"v";
        problem->m_b32Bit = 1;
        problem->m_pBackupHolder = engine.m_pBackupHolder;
        category.AppendProblem(std::move(problem));
    }
    RegErrsFixedLast = 0;
    BeginBackupSession(engine.m_pBackupHolder);
    EXPECT_EQ(kScanFinished, category.FixProblems());
    EndBackupSession(engine.m_pBackupHolder);

    EXPECT_EQ((std::vector<std::wstring>{L"0 of 3", L"1 of 3", L"2 of 3", L"3 of 3"}), g_statusTexts);
    EXPECT_TRUE(::IsWindowVisible(status));
    EXPECT_EQ(2u, RegErrsFixedLast);
    ASSERT_EQ(1, category.GetProblemCount());
    EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\" + scratch.Path() + L"\\B\\Missing\\Value", category.m_arrProblems[0]->m_strKey);

    // Nothing selected: the line is hidden and nothing counted.
    category.m_arrProblems[0]->m_bChecked = 0;
    EXPECT_EQ(kScanFinished, category.FixProblems());
    EXPECT_FALSE(::IsWindowVisible(status));
    EXPECT_EQ(2u, RegErrsFixedLast);

    engine.m_pStatusText = nullptr;
    ::DestroyWindow(status);
    GetApp().m_LanguageTable.SetFile(false, previousLang);
}
