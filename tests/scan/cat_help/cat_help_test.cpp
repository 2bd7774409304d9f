#include "scan/categories/CategoryHelpFiles.h"

#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

const std::wstring kMarker = L"QpxZqHelp";

struct HelpList {
    const std::wstring* path;
    int type;
    const wchar_t* detailPrefix;
};
const HelpList kLists[] = {{&HelpFilesKeyPath, kProblemTypeHelpFile, L"Missing help file "},
                           {&HtmlHelpFilesKeyPath, kProblemTypeHtmlHelpFile, L"Missing HTML help file "}};

class HelpFilesTest : public RegistryFixture {
protected:
    // One entry per list and view, each named after them, naming a file in a folder that is
    // gone; the rows the Part's passes give for them where each view sees it.
    std::vector<Row> MissingInEveryView() {
        std::vector<Row> expected;
        for (REGSAM writeView : Views64Then32()) {
            for (const HelpList& list : kLists) {
                const std::wstring name = kMarker + FormatString(L"V%d_%d.hlp", FlagOf(writeView), list.type);
                SetTextIn(HKEY_LOCAL_MACHINE, *list.path, name, kGone, writeView);
            }
        }
        for (REGSAM scanView : Views64Then32()) {
            for (const HelpList& list : kLists) {
                for (REGSAM writeView : Views64Then32()) {
                    const std::wstring name = kMarker + FormatString(L"V%d_%d.hlp", FlagOf(writeView), list.type);
                    std::wstring seen;
                    UniqueHKey key;
                    if (OpenRegKey(HKEY_LOCAL_MACHINE, list.path->c_str(), KEY_READ | scanView, key) != ERROR_SUCCESS)
                        continue;
                    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                        continue;
                    expected.push_back({list.type, L"HKEY_LOCAL_MACHINE\\" + *list.path, name, kGone + L"\\",
                                        FlagOf(scanView), {list.detailPrefix + name}});
                }
            }
        }
        return expected;
    }
};

TEST_F(HelpFilesTest, ReportsMissingFilesOfBothListsInEveryView) {
    std::vector<Row> expected = MissingInEveryView();
    ASSERT_GE(expected.size(), 2u);
    CHelpFiles help;
    Bind(help);
    EXPECT_EQ(kScanFinished, help.Scan());
    ExpectFindings(expected, RowsWith(help, kMarker));
}

TEST_F(HelpFilesTest, PresentProtectedFilesAndNamesInTheCurrentFolderAreNotReported) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    const std::wstring folder = TempFolder();
    MakeFile(folder + L"\\" + kMarker + L"Present.hlp");
    SetTextIn(HKEY_LOCAL_MACHINE, HelpFilesKeyPath, kMarker + L"Present.hlp", folder + L"\\", view);
    // Padded data is trimmed before the name is appended.
    MakeFile(folder + L"\\" + kMarker + L"Padded.chm");
    SetTextIn(HKEY_LOCAL_MACHINE, HtmlHelpFilesKeyPath, kMarker + L"Padded.chm", L"  " + folder + L"  ", view);
    // Without a folder the name alone is looked for in the current folder.
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    // The current folder is the test's own, shared by the runs in both prefixes.
    const std::wstring here = kMarker + FormatString(L"Here%lu.hlp", GetCurrentProcessId());
    MakeFile(std::wstring(cwd) + L"\\" + here);
    SetValueIn(HKEY_LOCAL_MACHINE, HelpFilesKeyPath, here, REG_DWORD, {1, 0, 0, 0}, view);
    SetValueIn(HKEY_LOCAL_MACHINE, HelpFilesKeyPath, kMarker + L"Nowhere.hlp", REG_DWORD, {1, 0, 0, 0}, view);
    SetTextIn(HKEY_LOCAL_MACHINE, HelpFilesKeyPath, kMarker + L"Empty.hlp", L"", view);
    SetTextIn(HKEY_LOCAL_MACHINE, HtmlHelpFilesKeyPath, kMarker + L"QpxZqSfc.chm", kGone, view);

    ScopedSfcProtection sfc;
    CHelpFiles help;
    Bind(help);
    EXPECT_EQ(kScanFinished, help.Scan());
    std::vector<Row> rows;
    for (const Row& r : RowsWith(help, kMarker))
        if (r.b32Bit == 0) rows.push_back(r);
    const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + HelpFilesKeyPath;
    ExpectFindings({{kProblemTypeHelpFile, key, kMarker + L"Empty.hlp", L"", 0, {L"Missing help file " + kMarker + L"Empty.hlp"}},
                    {kProblemTypeHelpFile, key, kMarker + L"Nowhere.hlp", L"", 0,
                     {L"Missing help file " + kMarker + L"Nowhere.hlp"}}},
                   rows);
}

TEST_F(HelpFilesTest, StopBeforeOrDuringGivesTwo) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    for (int i = 0; i < 300; ++i)
        SetTextIn(HKEY_LOCAL_MACHINE, HelpFilesKeyPath, kMarker + FormatString(L"Stop%03d.hlp", i), kGone, view);
    {
        CHelpFiles help;
        Bind(help);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, help.Scan());
        EXPECT_TRUE(RowsWith(help, kMarker).empty());
        ResetEvent(m_stop);
    }
    CHelpFiles help;
    Bind(help);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(help, [&] { return help.Scan(); }));
    const size_t found = RowsWith(help, kMarker).size();
    EXPECT_GE(help.GetProblemCount(), 1);
    EXPECT_LT(found, IsWow64() ? 600u : 300u);
}

}  // namespace
