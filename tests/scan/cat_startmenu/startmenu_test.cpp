// The start-menu category: ordering keys under a test-unique key below HKEY_CURRENT_USER
// matched against scratch Programs folders, and shortcut files in a scratch Programs tree.
#include <gtest/gtest.h>

#include <thread>

#include "core/LanguageTable.h"
#include "scan/categories/CategoryHistory.h"
#include "scan/categories/CategoryLinkFiles.h"
#include "scan/categories/CategoryStartMenu.h"
#include "tests/scan/cat_activex/CatTestSupport.h"

using namespace cattest;

namespace {

const std::wstring kUser = L"HKEY_CURRENT_USER\\";

// Expected texts come from the language table by key, so the comparisons do not depend on the
// wording of the loaded language.
std::wstring Lang(const wchar_t* key) { return GetLangString(key, L"RESOURCESTRING", L""); }

// Gives each test its own registry key and two scratch Programs folders, m_common and m_user. Both
// paths end in a backslash because names are appended to them directly. The registry fixture owns
// the parent of the MenuOrder key, not just MenuOrder itself. COM is initialized for the shortcut
// work and released in TearDown, on the same thread.
class StartMenu : public ::testing::Test {
protected:
    void SetUp() override {
        m_token = UniqueToken(L"qpxsm");
        m_order = L"Software\\" + m_token + L"\\MenuOrder";
        m_reg.Own(HKEY_CURRENT_USER, L"Software\\" + m_token);
        m_common = m_files.Folder(L"P") + L"\\";
        m_user = m_files.Folder(L"U") + L"\\";
        CoInitialize(nullptr);
    }
    void TearDown() override { CoUninitialize(); }

    ScratchFiles m_files;
    RegFixture m_reg;
    std::wstring m_token, m_order, m_common, m_user;
};

TEST_F(StartMenu, OrderingKeysOfMissingFoldersAndKeysWithoutValues) {
    m_reg.CreateKey(HKEY_CURRENT_USER, m_order + L"\\Games\\Chess", 0);      // no folder: Chess not visited
    m_reg.CreateKey(HKEY_CURRENT_USER, m_order + L"\\Tools\\Hammer", 0);     // Tools exists, Hammer does not
    // Office has a value and its folder exists only in the common tree; no finding is expected, so
    // a folder in one of the two trees is enough.
    m_reg.SetString(HKEY_CURRENT_USER, m_order + L"\\Office", L"Order", L"x", 0);
    m_reg.CreateKey(HKEY_CURRENT_USER, m_order + L"\\Notes", 0);
    m_files.Folder(L"U\\Tools");
    m_files.Folder(L"P\\Office");
    WriteFileText(m_user + L"Notes");  // a file of that name is no folder

    CStartMenu category;
    category.m_strCommonPrograms = m_common;
    category.m_strPrograms = m_user;
    EXPECT_EQ(kStartMenuWalkDone, category.ScanMenuOrder(m_order, L""));
    auto all = FindingsAbout(category, m_token);
    // Four findings come from six keys below MenuOrder: Games, Hammer and Notes have no folder,
    // and Tools has a folder but no value of its own. Chess is not reached and Office is in order.
    ASSERT_EQ(4u, all.size()) << DescribeAll(all);
    const std::wstring missing = Lang(L"IDS_INVALID_REF_STARTMENU");
    const std::wstring empty = Lang(L"IDS_EMPTY_KEY_STARTMENU");
    struct Case {
        int type;
        std::wstring sub, name, text;
    };
    for (const Case& c : {Case{39, L"Games", L"Games", missing}, Case{39, L"Tools\\Hammer", L"Hammer", missing},
                          Case{38, L"Tools", L"Tools", empty}, Case{39, L"Notes", L"Notes", missing}}) {
        auto hits = Matching(all, c.type, kUser + m_order + L"\\" + c.sub, 0);
        ASSERT_EQ(1u, hits.size()) << WideToUtf8(c.sub) << DescribeAll(all);
        // The first detail joins the message and the key's last name, the second is that name
        // alone: for Tools\Hammer the name is Hammer, not the whole sub path.
        EXPECT_EQ((std::vector<std::wstring>{c.text + c.name, c.name}), hits[0].details);
    }
}

TEST_F(StartMenu, OrderingKeysAreFollowedAsDeepAsTheShortcutWalkAndNoDeeper) {
    // A chain of ordering keys with a folder for each, each key holding a value, and below
    // the first and below the last level a key whose folder is gone.
    const int levels = kShortcutListMaxDepth + 1;
    // The key path and the folder path grow together, one level per turn, so that no chain key
    // lacks its folder and the depth limit is what ends the walk.
    std::wstring keyPath = m_order, folder = L"U";
    for (int i = 0; i < levels; ++i) {
        keyPath += L"\\a";
        folder += L"\\a";
        m_reg.SetString(HKEY_CURRENT_USER, keyPath, L"Order", L"x", 0);
        if (i == 0) m_reg.CreateKey(HKEY_CURRENT_USER, keyPath + L"\\shallow", 0);
    }
    m_files.Folder(folder);
    // This key lies below level kShortcutListMaxDepth + 1 and has no folder, so it would be
    // reported if the walk went one level too far.
    m_reg.CreateKey(HKEY_CURRENT_USER, keyPath + L"\\deep", 0);

    CStartMenu category;
    category.m_strPrograms = m_user;
    EXPECT_EQ(kStartMenuWalkDone, category.ScanMenuOrder(m_order, L""));
    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(1u, all.size()) << DescribeAll(all);
    EXPECT_EQ(1u, Matching(all, 39, kUser + m_order + L"\\a\\shallow", 0).size()) << DescribeAll(all);
}

TEST_F(StartMenu, AnUnknownProgramsFolderIsNeverTheCurrentFolder) {
    m_reg.CreateKey(HKEY_CURRENT_USER, m_order + L"\\Games", 0);
    const std::wstring here = m_files.Folder(L"cwd");
    m_files.Folder(L"cwd\\Games");
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    // The current folder now holds a Games folder. If an unset Programs path were joined with the
    // key name, the relative name Games would be found here and the missing folder would go
    // unreported.
    SetCurrentDirectoryW(here.c_str());

    CStartMenu oneFolder;
    oneFolder.m_strPrograms = m_user;
    oneFolder.ScanMenuOrder(m_order, L"");
    CStartMenu noFolder;
    noFolder.ScanMenuOrder(m_order, L"");
    std::vector<std::wstring> listed;
    EXPECT_EQ(kStartMenuWalkDone, noFolder.ScanProgramsShortcuts(L""));
    // The current folder is put back before the checks, since Windows does not remove a folder
    // that is a process's current one and the scratch tree has to go.
    SetCurrentDirectoryW(saved);

    // With one folder known, Games is missing from it and is reported; with neither known, nothing
    // can be called missing and the list stays empty.
    EXPECT_EQ(1u, Matching(FindingsAbout(oneFolder, m_token), 39, kUser + m_order + L"\\Games", 0).size());
    EXPECT_TRUE(noFolder.m_arrProblems.empty()) << DescribeAll(FindingsAbout(noFolder, m_token));
}

TEST_F(StartMenu, ProgramsShortcutsWithMissingTargetsAndTheirFolderLabels) {
    const std::wstring programs = m_files.Folder(m_token + L"\\Start Menu\\Programs");
    m_files.Folder(m_token + L"\\Start Menu\\Programs\\Accessories\\System Tools");
    const std::wstring toolbox = programs + L"\\Accessories\\System Tools\\Toolbox.lnk";
    const std::wstring direct = programs + L"\\Direct.lnk";
    const std::wstring readOnly = programs + L"\\Locked.lnk";
    const std::wstring good = programs + L"\\Good.lnk";
    // Advertised: the target is the installer's cached icon, which may go without the
    // shortcut breaking.
    const std::wstring advertised = programs + L"\\Advertised.lnk";
    ASSERT_TRUE(MakeDanglingShortcut(advertised, m_files.Folder(L"Installer\\" + NewGuid()) + L"\\appicon.exe"));
    ASSERT_TRUE(MakeDanglingShortcut(toolbox, m_files.Root() + L"\\toolbox.exe"));
    ASSERT_TRUE(MakeDanglingShortcut(direct, m_files.Root() + L"\\direct.exe"));
    ASSERT_TRUE(MakeDanglingShortcut(readOnly, m_files.Root() + L"\\locked.exe"));
    // The target of this shortcut is missing too, but the read-only link file is expected to give
    // no finding.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(MakeShortcut(good, m_files.Present(L"good.exe")));

    CStartMenu category;
    EXPECT_EQ(kStartMenuWalkDone, category.ScanProgramsShortcuts(programs + L"\\"));
    ASSERT_EQ(2u, category.m_arrProblems.size()) << DescribeAll(FindingsAbout(category, L"qpx"));
    for (const auto& p : category.m_arrProblems) {
        EXPECT_EQ(kProblemTypeStartMenuShortcut, p->m_nEntryType);
        EXPECT_TRUE(p->m_strKey.empty());
        ASSERT_EQ(4u, p->m_arrDetails.size());
        // The findings are told apart by name, so the test does not depend on the order in which
        // the walk meets the files.
        const bool isToolbox = p->m_arrDetails[0] == L"Toolbox";
        EXPECT_TRUE(EqualsNoCase(isToolbox ? toolbox : direct, p->m_arrDetails[1])) << WideToUtf8(p->m_arrDetails[1]);
        EXPECT_TRUE(EqualsNoCase(m_files.Root() + (isToolbox ? L"\\toolbox.exe" : L"\\direct.exe"), p->m_arrDetails[2]))
            << WideToUtf8(p->m_arrDetails[2]);
        // The label is the first folder below Programs: Accessories for a link in
        // Accessories\System Tools, and the root label for a link directly in Programs.
        EXPECT_EQ(isToolbox ? L"Accessories" : L"<Root folder>", p->m_arrDetails[3]);
    }
    // Below a folder named Programme instead of Programs, the subfolder is not used as a label and
    // the root label is returned.
    EXPECT_EQ(L"<Root folder>", GetStartMenuFolderLabel(L"C:\\U\\Start Menu\\Programme\\Zubehör\\x.lnk"));
    // DeleteFileW fails on a read-only file, so the attribute is cleared to let the scratch tree
    // be removed.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(StartMenuScan, StopEndsTheScanWithComBalanced) {
    ScratchFiles files;
    // A shortcut in the user's real Programs folder makes the walk reach the stop test
    // inside the part of the scan that holds COM.
    std::wstring common, programs;
    ReadProgramsFolders(common, programs);
    std::wstring link;
    HRESULT after = E_FAIL;
    int result = 0;
    // COM state belongs to a thread, so the scan runs on a fresh one whose state nothing else in
    // the test process has touched.
    std::thread worker([&] {
        CoInitialize(nullptr);
        if (!programs.empty()) {
            CreateDirectoryPath(programs);
            link = programs + UniqueToken(L"qpxsm") + L".lnk";
            MakeShortcut(link, files.Present(L"t.exe"));
        }
        // The initialization used for making the shortcut is undone before the scan, so whatever
        // COM state is found afterwards comes from the scan.
        CoUninitialize();
        StopEvent stop;
        stop.Set();
        CStartMenu category;
        category.SetContext(stop.Get(), nullptr);
        result = category.Scan();
        // A thread left in the single-threaded apartment would refuse the other model.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(after)) CoUninitialize();
    });
    worker.join();
    if (!link.empty()) DeleteFileW(link.c_str());
    EXPECT_EQ(kScanStopped, result);
    // S_OK means COM was not initialized on the thread at that point; an initialization left over
    // would give S_FALSE or an error instead.
    EXPECT_EQ(S_OK, after);
}

}  // namespace
