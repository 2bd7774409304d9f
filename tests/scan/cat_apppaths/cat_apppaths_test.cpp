/*
 * Checks which entries below the App Paths and Applications keys CAppPaths::Scan reports, using
 * real registry keys with test-unique names. The tests write their entries through
 * RegistryFixture, bind a CAppPaths to the fixture's stop event, scan, and look only at findings
 * that contain kMarker. Expected rows are built by probing the registry views instead of being
 * listed outright, because a key that several passes can see yields one row for each of them. The
 * skip-empty-keys setting is global, so a test that changes it has to put it back.
 */
#include "scan/categories/CategoryAppPaths.h"

#include "scan/Problem.h"
#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

// Part of each entry name, so that RowsWith can drop findings from programs really installed on
// the machine.
const std::wstring kMarker = L"QpxZqApp";

struct SkipEmptyKeys {
    // The member initialiser runs before the constructor body, so the old setting is saved before
    // v replaces it.
    DWORD saved = SetChkSkipEmptyKeys;
    explicit SkipEmptyKeys(DWORD v) { SetChkSkipEmptyKeys = v; }
    ~SkipEmptyKeys() { SetChkSkipEmptyKeys = saved; }
};

class AppPathsTest : public RegistryFixture {
protected:
    std::wstring Entry(const std::wstring& name) { return AppPathsKeyPath + L"\\" + name; }
    static const wchar_t* RootName(HKEY root) {
        return root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
    }
    // The App Paths passes of the Part, in order: (root, view).
    static std::vector<std::pair<HKEY, REGSAM>> AppPathsPasses() {
        // The user root gets one pass and the machine root one per view, so a machine entry
        // visible in both views is expected twice, once with flag 0 and once with flag 1.
        if (IsWow64())
            return {{HKEY_CURRENT_USER, KEY_WOW64_64KEY}, {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}};
        return {{HKEY_LOCAL_MACHINE, 0}, {HKEY_CURRENT_USER, 0}};
    }
    // The rows of one entry in every pass that sees it.
    std::vector<Row> InEveryPass(HKEY root, const std::wstring& name, int type, const std::wstring& data,
                                 std::vector<std::wstring> details) {
        std::vector<Row> rows;
        // Probing with KeyVisible keeps the expectation right whether or not the two views share
        // the key.
        for (const auto& pass : AppPathsPasses())
            if (pass.first == root && KeyVisible(root, Entry(name), pass.second))
                rows.push_back({type, std::wstring(RootName(root)) + L"\\" + Entry(name), L"", data, FlagOf(pass.second),
                                details});
        return rows;
    }
    static void Append(std::vector<Row>& to, const std::vector<Row>& rows) { to.insert(to.end(), rows.begin(), rows.end()); }
};

TEST_F(AppPathsTest, ReportsMissingProgramsOfAppPathsEntries) {
    const std::wstring present = MakeFile(TempFolder() + L"\\QpxZqAppPresentFile.exe");
    const std::wstring gone = kGone + L"\\" + kMarker + L"A.exe";
    // A quoted path followed by an argument: the row must keep the whole command as its data, not
    // just the path.
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"A.exe"), L"", L"\"" + gone + L"\" /quiet");
    SetText(HKEY_CURRENT_USER, Entry(kMarker + L"CU.exe"), L"", kGone + L"\\cu.exe");
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"B.exe"), L"", L"");
    // With an empty default value the expected data joins this folder and the entry name:
    // C:\QpxZqGone6\QpxZqAppB.exe.
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"B.exe"), L"PATH", kGone);
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Sub.exe"), L"", L"");
    // An empty default value beside a subkey gives no row. TearDown deletes in reverse order, so
    // this subkey goes before its entry.
    Make(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Sub.exe") + L"\\SupportedProtocols");
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Present.exe"), L"", present);
    // 13 + 1 + 260 + 4 = 278 characters, more than MAX_PATH (260); no row is expected although the
    // file is missing.
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Long.exe"), L"", kGone + L"\\" + std::wstring(260, L'x') + L".exe");
    // The bytes spell a missing path, but the value is not of a text type, so no row is expected.
    SetRaw(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Bin.exe"), L"", REG_BINARY, TextBytes(kGone + L"\\bin.exe"));
    // Gives no row because CategoryEnvironment sets SetChkSkipEmptyKeys to 1; the next test covers
    // the value 0.
    Make(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Empty.exe"));
    SetDword(HKEY_LOCAL_MACHINE, Entry(kMarker + L"NoDefault.exe"), L"Other", 1);
    // Names a missing file just as CU.exe does, yet must not be reported.
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Boot.exe"), L"", kGone + L"\\boot.exe");

    // The order of appending does not matter: ExpectFindings sorts both lists and checks the
    // scan's own order separately.
    std::vector<Row> expected;
    Append(expected, InEveryPass(HKEY_CURRENT_USER, kMarker + L"CU.exe", kProblemTypeAppPathCommand, kGone + L"\\cu.exe",
                                 {kMarker + L"CU.exe"}));
    Append(expected, InEveryPass(HKEY_LOCAL_MACHINE, kMarker + L"A.exe", kProblemTypeAppPathCommand,
                                 L"\"" + gone + L"\" /quiet", {kMarker + L"A.exe"}));
    Append(expected, InEveryPass(HKEY_LOCAL_MACHINE, kMarker + L"B.exe", kProblemTypeAppPathCommand,
                                 kGone + L"\\" + kMarker + L"B.exe", {kMarker + L"B.exe"}));
    CAppPaths apps;
    Bind(apps);
    EXPECT_EQ(kScanFinished, apps.Scan());
    ExpectFindings(expected, RowsWith(apps, kMarker));
}

TEST_F(AppPathsTest, EntriesWithoutValuesAreReportedOnlyWhenEmptyKeysAreNotSkipped) {
    Make(HKEY_LOCAL_MACHINE, Entry(kMarker + L"Empty.exe"));
    SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + L"EmptyDefault.exe"), L"", L"");
    // Without any value but with a subkey the entry is not empty: its repair would delete the subkey too.
    Make(HKEY_LOCAL_MACHINE, Entry(kMarker + L"NoValueSub.exe") + L"\\SupportedProtocols", 0,
         Entry(kMarker + L"NoValueSub.exe"));
    {
        // Lives in its own block so that the old setting is back before keep saves it below.
        SkipEmptyKeys skip(1);
        CAppPaths apps;
        Bind(apps);
        EXPECT_EQ(kScanFinished, apps.Scan());
        EXPECT_TRUE(RowsWith(apps, kMarker).empty());
    }
    SkipEmptyKeys keep(0);
    std::vector<Row> expected;
    // No value at all gives kProblemTypeAppPathNoValue with the name as one detail; an empty
    // default value gives kProblemTypeEmptyKey with the name twice.
    Append(expected, InEveryPass(HKEY_LOCAL_MACHINE, kMarker + L"Empty.exe", kProblemTypeAppPathNoValue, L"",
                                 {kMarker + L"Empty.exe"}));
    Append(expected, InEveryPass(HKEY_LOCAL_MACHINE, kMarker + L"EmptyDefault.exe", kProblemTypeEmptyKey, L"",
                                 {kMarker + L"EmptyDefault.exe", kMarker + L"EmptyDefault.exe"}));
    CAppPaths apps;
    Bind(apps);
    EXPECT_EQ(kScanFinished, apps.Scan());
    ExpectFindings(expected, RowsWith(apps, kMarker));
}

TEST_F(AppPathsTest, ShellCommandsOfApplicationsReportTheKeyTheRepairMayDelete) {
    const std::wstring one = ApplicationsKeyPath + L"\\" + kMarker + L"One.exe";
    const std::wstring two = ApplicationsKeyPath + L"\\" + kMarker + L"Two.exe";
    const std::wstring cmdOne = L"\"" + kGone + L"\\one.exe\" \"%1\"";
    const std::wstring cmdTwo = kGone + L"\\two.exe %1";
    // The last argument makes TearDown remove the whole application key, not just the command key.
    SetText(HKEY_LOCAL_MACHINE, one + L"\\shell\\open\\command", L"", cmdOne, 0, REG_SZ, one);
    SetText(HKEY_LOCAL_MACHINE, two + L"\\shell\\open\\command", L"", cmdTwo, 0, REG_SZ, two);
    SetText(HKEY_LOCAL_MACHINE, two + L"\\shell\\edit\\command", L"", cmdTwo, 0, REG_SZ, two);

    std::vector<Row> expected;
    for (REGSAM view : Views64Then32()) {
        // One.exe has a single verb, so its row names the application's key itself, with a
        // trailing backslash.
        if (KeyVisible(HKEY_LOCAL_MACHINE, one, view))
            expected.push_back({kProblemTypeAppPathCommand, L"HKEY_LOCAL_MACHINE\\" + one + L"\\", L"", cmdOne,
                                FlagOf(view), {kMarker + L"One.exe"}});
        if (KeyVisible(HKEY_LOCAL_MACHINE, two, view)) {
            // Two.exe has two verbs, so each row names only its own verb's key and leaves the
            // other verb out.
            for (const wchar_t* verb : {L"open", L"edit"})
                expected.push_back({kProblemTypeAppPathCommand, L"HKEY_LOCAL_MACHINE\\" + two + L"\\shell\\" + verb,
                                    L"", cmdTwo, FlagOf(view), {kMarker + L"Two.exe"}});
        }
    }
    // Without this check a fixture seen in no view would compare two empty lists and pass.
    ASSERT_FALSE(expected.empty());
    CAppPaths apps;
    Bind(apps);
    EXPECT_EQ(kScanFinished, apps.Scan());
    ExpectFindings(expected, RowsWith(apps, kMarker));
}

TEST_F(AppPathsTest, StopBeforeOrDuringGivesTwo) {
    // A long list gives the stop event time to arrive while the scan is still running.
    for (int i = 0; i < 200; ++i)
        SetText(HKEY_LOCAL_MACHINE, Entry(kMarker + FormatString(L"Stop%03d.exe", i)), L"",
                kGone + FormatString(L"\\s%03d.exe", i));
    {
        CAppPaths apps;
        Bind(apps);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, apps.Scan());
        EXPECT_TRUE(RowsWith(apps, kMarker).empty());
        // The event is manual-reset: left set, it would stop the next scan before its first
        // finding.
        ResetEvent(m_stop);
    }
    CAppPaths apps;
    Bind(apps);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(apps, [&] { return apps.Scan(); }));
    const size_t found = RowsWith(apps, kMarker).size();
    // This counts findings from the whole machine, and any of them triggers the stop, so found may
    // be 0 here.
    EXPECT_GE(apps.GetProblemCount(), 1);
    EXPECT_LT(found, 200u);
}

}  // namespace
