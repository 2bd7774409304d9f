// The shortcuts category over the prefix's real shell folders, with test-unique shortcut
// files put on the user's desktop for the test and removed afterwards.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <thread>

#include "scan/categories/CategoryShortcuts.h"
#include "tests/scan/cat_activex/CatTestSupport.h"

using namespace cattest;

namespace {

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        m_token = UniqueToken(L"qpxsc");
        ASSERT_TRUE(GetSpecialFolderPath(m_desktop, CSIDL_DESKTOP));
        if (m_desktop.back() != L'\\') m_desktop += L'\\';
        CreateDirectoryPath(m_desktop);
        m_dangling = m_desktop + L"Old App " + m_token + L".lnk";
        m_target = m_files.Root() + L"\\oldapp.exe";
        ASSERT_TRUE(MakeDanglingShortcut(m_dangling, m_target));
        m_links.push_back(m_dangling);
        m_links.push_back(m_desktop + L"Live " + m_token + L".lnk");
        ASSERT_TRUE(MakeShortcut(m_links.back(), m_files.Present(L"live.exe")));
        m_links.push_back(m_desktop + L"Folder " + m_token + L".lnk");
        ASSERT_TRUE(MakeShortcut(m_links.back(), m_files.Folder(L"somefolder")));
        // An advertised installer shortcut whose cached icon is gone: it still starts its
        // program, and the system spells the cache folder "Installer".
        m_links.push_back(m_desktop + L"Advertised " + m_token + L".lnk");
        const std::wstring cache = m_files.Folder(L"Installer\\" + NewGuid());
        ASSERT_TRUE(MakeDanglingShortcut(m_links.back(), cache + L"\\appicon.exe"));
    }
    void TearDown() override {
        for (const std::wstring& link : m_links) DeleteFileW(link.c_str());
        CoUninitialize();
    }

    ScratchFiles m_files;
    std::wstring m_token, m_desktop, m_dangling, m_target;
    std::vector<std::wstring> m_links;
};

UINT FixedDrive(const std::wstring&) { return DRIVE_FIXED; }
UINT RemovableDrive(const std::wstring&) { return DRIVE_REMOVABLE; }

TEST_F(Shortcuts, ReportsOnlyTheShortcutWhoseTargetIsGone) {
    FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
    calls.GetDriveType = &FixedDrive;
    ScopedFileReferenceSystemCalls fixed(calls);

    CShortcuts category;
    EXPECT_EQ(kScanFinished, category.Scan());
    EXPECT_EQ(0, category.GetItemCount());
    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(1u, all.size()) << DescribeAll(all);
    // The folder part lower-cased, the file name as found.
    const std::wstring expectedKey = ToLower(m_desktop) + L"Old App " + m_token + L".lnk";
    EXPECT_EQ(kProblemTypeShortcut, all[0].type);
    EXPECT_EQ(expectedKey, all[0].key);
    EXPECT_EQ(0, all[0].b32Bit);
    ASSERT_EQ(3u, all[0].details.size());
    EXPECT_EQ(L"Old App " + m_token, all[0].details[0]);
    EXPECT_EQ(expectedKey, all[0].details[1]);
    EXPECT_TRUE(EqualsNoCase(m_target, all[0].details[2])) << WideToUtf8(all[0].details[2]);
}

TEST_F(Shortcuts, TargetsOnDrivesThatAreNotFixedFollowTheSetting) {
    FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
    calls.GetDriveType = &RemovableDrive;
    ScopedFileReferenceSystemCalls removable(calls);

    SetChkREmovableMedia = 1;
    CShortcuts skipping;
    skipping.Scan();
    EXPECT_TRUE(FindingsAbout(skipping, m_token).empty()) << DescribeAll(FindingsAbout(skipping, m_token));

    SetChkREmovableMedia = 0;
    ClearFileReferenceCache();
    CShortcuts testing;
    testing.Scan();
    EXPECT_EQ(1u, FindingsAbout(testing, m_token).size()) << DescribeAll(FindingsAbout(testing, m_token));
}

TEST_F(Shortcuts, FoldersAreLowerCasedAndNoneContainsAnotherListedOne) {
    CShortcuts category;
    category.CollectShortcutFolders();
    std::vector<std::wstring> kept = {category.m_strDesktop, category.m_strCommonDesktop, category.m_strAppData,
                                      category.m_strLocalAppData, category.m_strRecent};
    EXPECT_FALSE(category.m_strDesktop.empty());
    for (const std::wstring& a : kept) {
        if (a.empty()) continue;
        EXPECT_EQ(ToLower(a), a);
        EXPECT_EQ(L'\\', a.back());
        for (const std::wstring& b : kept)
            if (!b.empty() && b != a) {
                EXPECT_NE(0u, b.find(a)) << WideToUtf8(a) << " contains " << WideToUtf8(b);
            }
    }
}

TEST_F(Shortcuts, StopEndsTheScanWithComBalanced) {
    HRESULT after = E_FAIL;
    int result = 0;
    std::thread worker([&] {
        StopEvent stop;
        stop.Set();
        CShortcuts category;
        category.SetContext(stop.Get(), nullptr);
        result = category.Scan();
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(after)) CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(kScanStopped, result);
    EXPECT_EQ(S_OK, after);
}

}  // namespace
