/*
 * Checks which registry values the per-user walk (CDeepScanCU) and the machine walk (CDeepScanLM)
 * report as naming missing files, which subtrees they leave out, and how they react to the stop
 * event. The skip list and the path test are first tried alone, without registry keys. The walks
 * then run over trees the fixture builds, either through ScanKey on one subtree or through Scan on
 * a whole root, and the findings are filtered by the tree's name. Rows from ScanKey are compared
 * in any order, while those from Scan must also come out sorted.
 */
#include "scan/categories/CategoryDeepScan.h"

#include "scan/Problem.h"
#include "scan/ScanManager.h"
#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

// RowsWith filters by these names; their common part QpxZqDeep matches both trees, which the stop
// test uses.
const std::wstring kCu = L"Software\\QpxZqDeepCU";
const std::wstring kLm = L"Software\\QpxZqDeepLM";
// Start of the expected detail; the value's data follows it directly, with no space between.
const std::wstring kMissing = kMissingFileText;

// Text bytes padded with zeros to exactly size bytes.
std::vector<BYTE> PaddedText(const std::wstring& text, size_t size) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.c_str()),
                            reinterpret_cast<const BYTE*>(text.c_str()) + (text.size() + 1) * 2);
    // The filler comes after the copied terminator, so the text still ends at its own length. The
    // size must not be smaller than the text's bytes, or resize would cut the text. It may be odd,
    // which leaves half a character at the end.
    bytes.resize(size, 0x41);
    return bytes;
}

class DeepScanTest : public RegistryFixture {
protected:
    // The sub argument starts with a backslash and is appended to kCu as it stands. The flag is 0
    // because the user walk is expected to report no 32-bit view.
    Row CuRow(const std::wstring& sub, const std::wstring& name, const std::wstring& data) {
        return {kProblemTypeDeepScanCU, L"HKEY_CURRENT_USER\\" + kCu + sub, name, data, 0, {kMissing + data}};
    }
    // A per-user tree holding one value of each kind the walk must tell apart.
    std::vector<Row> MakeUserFixture() {
        const std::wstring gone = kGone + L"\\cu.dll";
        const std::wstring present = MakeFile(TempFolder() + L"\\QpxZqDeepPresent.dll");
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Gone", gone);
        // The same kind of value as Gone, but its file exists, so it must not be reported.
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Present", present, 0, REG_SZ, kCu);
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Expand", kGone + L"\\exp.dll", 0, REG_EXPAND_SZ, kCu);
        // Of the text types, REG_SZ and REG_EXPAND_SZ are expected in the findings, REG_MULTI_SZ
        // is not.
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Multi", kGone + L"\\multi.dll", 0, REG_MULTI_SZ, kCu);
        // The user walk reads text out of binary data and reports it; the machine walk must ignore
        // the same kind of value.
        SetRaw(HKEY_CURRENT_USER, kCu + L"\\A", L"Binary", REG_BINARY, TextBytes(kGone + L"\\bin.dll"), 0, kCu);
        SetDword(HKEY_CURRENT_USER, kCu + L"\\A", L"Number", 7, 0, kCu);
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Web", L"http://example.invalid\\x.dll", 0, REG_SZ, kCu);
        // A file URL counts as a path, and the row keeps the data as written, with its prefix and
        // forward slashes. The http value above must give no row.
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"FileUrl", L"file:///C:/QpxZqGone6/url.dll", 0, REG_SZ, kCu);
        // Two characters before the colon are not a drive, so this is not taken for a path.
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Digits", L"12:\\QpxZqGone6\\d.dll", 0, REG_SZ, kCu);
        // The file is missing, but a path through Microsoft Shared must not be reported.
        SetText(HKEY_CURRENT_USER, kCu + L"\\A", L"Protected", kGone + L"\\Microsoft Shared\\p.dll", 0, REG_SZ, kCu);
        // Data exactly at the limit is read, one byte more is not.
        const std::wstring at = kGone + L"\\at.dll";
        const std::wstring over = kGone + L"\\over.dll";
        // The text takes 42 bytes with its terminator, so 2003 filler bytes bring the value to
        // 2045.
        SetRaw(HKEY_CURRENT_USER, kCu + L"\\B", L"At2045", REG_SZ, PaddedText(at, 2045), 0, kCu);
        SetRaw(HKEY_CURRENT_USER, kCu + L"\\B", L"Over2046", REG_SZ, PaddedText(over, 2046), 0, kCu);
        // A long value first, then one without its terminator: only its own bytes are text.
        const std::wstring longer = kGone + L"\\" + std::wstring(100, L'z') + L".dll";
        const std::wstring shorter = kGone + L"\\u.dll";
        SetText(HKEY_CURRENT_USER, kCu + L"\\C", L"Longer", longer, 0, REG_SZ, kCu);
        std::vector<BYTE> bytes = TextBytes(shorter);
        // Drops the terminator: 19 characters are stored as 38 bytes instead of 40. A reader that
        // trusted old buffer contents would run on into the z characters of the longer value.
        bytes.resize(bytes.size() - 2);
        SetRaw(HKEY_CURRENT_USER, kCu + L"\\C", L"Unterminated", REG_SZ, bytes, 0, kCu);
        // Subtrees of the skip list are not entered.
        SetText(HKEY_CURRENT_USER, kCu + L"\\{0badf00d-0000-11d1-8000-000000000001}\\Below", L"Gone", gone, 0, REG_SZ, kCu);
        // Holds the same missing path as the value Gone in A, so a row from here would show that
        // the subtree was entered.
        SetText(HKEY_CURRENT_USER, kCu + L"\\Find", L"Gone", gone, 0, REG_SZ, kCu);
        // What the list omits matters as much: Present, Multi, Number, Web, Digits, Protected,
        // Over2046 and both skipped subtrees must stay silent.
        return {CuRow(L"\\A", L"Gone", gone),
                CuRow(L"\\A", L"Expand", kGone + L"\\exp.dll"),
                CuRow(L"\\A", L"Binary", kGone + L"\\bin.dll"),
                CuRow(L"\\A", L"FileUrl", L"file:///C:/QpxZqGone6/url.dll"),
                CuRow(L"\\B", L"At2045", at),
                CuRow(L"\\C", L"Longer", longer),
                CuRow(L"\\C", L"Unterminated", shorter)};
    }
};

TEST(DeepScanSkipListTest, TableAndMatching) {
    // The count catches an entry added or lost, the two texts below a change at either end of the
    // table. A deliberate change to the table has to be repeated here.
    EXPECT_EQ(336u, DeepScanSkipListCount);
    EXPECT_STREQ(L"\\windows\\currentversion\\sidebyside\\", DeepScanSkipList[0]);
    EXPECT_STREQ(L"microsoft\\windows\\currentversion\\explorer\\menuorder\\start menu",
                 DeepScanSkipList[DeepScanSkipListCount - 1]);
    // In the 64-bit view this key holds the 32-bit tree. Entering it would report values a second
    // time that the 32-bit walk finds by itself.
    EXPECT_TRUE(IsDeepScanSkipped(L"software\\wow6432node"));
    EXPECT_TRUE(IsDeepScanSkipped(L"software\\acme\\{12345678-1234-11d1-8888-123456789abc}"));
    EXPECT_TRUE(IsDeepScanSkipped(L"software\\classes\\.txt"));
    EXPECT_TRUE(IsDeepScanSkipped(L"appevents\\schemes\\apps"));
    EXPECT_FALSE(IsDeepScanSkipped(L"software\\acme\\tools"));
    // The parent stays open although software\classes\.txt below it is skipped.
    EXPECT_FALSE(IsDeepScanSkipped(L"software\\classes"));
}

TEST(DeepScanPathLikeTest, Table) {
    CDeepScanCU cu;
    struct Case {
        const wchar_t* text;
        // True when the text is a value's name and not its data: C:\x\y.dll is path-like as data
        // but not as a name.
        bool valueName;
        bool pathLike;
    } cases[] = {
        {L"C:\\x", false, true},          {L"C:\\x\\y.dll", false, true},   {L"http://host/x", false, false},
        {L"ftp://host\\x", false, false}, {L"file://c:/x.dll", false, true}, {L"res://x.dll/1", false, true},
        {L"12:\\x.dll", false, false},    {L"1:\\x", false, true},          {L"a1:\\folder", false, false},
        {L"plain text", false, false},    {L"C:\\x\\y.dll", true, false},   {L"x:y", false, true},
    };
    // One character before the colon is enough, even a digit or without a backslash (1:\x, x:y).
    // Longer prefixes fail (12:, a1:, http:, ftp:) except file: and res:.
    for (const Case& c : cases) EXPECT_EQ(c.pathLike, cu.IsPathLike(c.text, c.valueName)) << WideToUtf8(c.text);
}

TEST_F(DeepScanTest, UserWalkReportsExactlyTheValuesNamingMissingFiles) {
    std::vector<Row> expected = MakeUserFixture();
    CDeepScanCU cu;
    Bind(cu);
    // Starts at the fixture's own key, so nothing else in the user's registry is walked. The last
    // argument is the root's name as it appears in the reported keys.
    EXPECT_EQ(kScanFinished, cu.ScanKey(HKEY_CURRENT_USER, kCu, L"HKEY_CURRENT_USER"));
    ExpectSameRows(expected, RowsWith(cu, L"QpxZqDeepCU"));
}

TEST_F(DeepScanTest, WholeUserScanFindsTheFixtureToo) {
    std::vector<Row> expected = MakeUserFixture();
    CDeepScanCU cu;
    Bind(cu);
    EXPECT_EQ(kScanFinished, cu.Scan());
    // The scan covers the real user registry too; the marker drops those findings, and the
    // remaining rows must be sorted by their first detail.
    ExpectFindings(expected, RowsWith(cu, L"QpxZqDeepCU"));
}

TEST_F(DeepScanTest, MachineScanWalksBothViewsAndIgnoresBinaryData) {
    const std::wstring a = kGone + L"\\lm64.dll";
    const std::wstring b = kGone + L"\\lm32.dll";
    // Each value goes into one view only, so a walk that missed a view would lose a row. On 32-bit
    // Windows both land in the same key.
    SetText(HKEY_LOCAL_MACHINE, kLm + L"\\A", L"Gone64", a, IsWow64() ? KEY_WOW64_64KEY : 0, REG_SZ, kLm);
    SetText(HKEY_LOCAL_MACHINE, kLm + L"\\A", L"Gone32", b, IsWow64() ? KEY_WOW64_32KEY : 0, REG_SZ, kLm);
    SetRaw(HKEY_LOCAL_MACHINE, kLm + L"\\A", L"Binary", REG_BINARY, TextBytes(kGone + L"\\lmbin.dll"),
           IsWow64() ? KEY_WOW64_64KEY : 0, kLm);

    std::vector<Row> expected;
    // Walks in the Part's order: 64-bit view, then 32-bit view (one walk on 32-bit Windows).
    for (REGSAM view : Views64Then32()) {
        UniqueHKey key;
        if (OpenRegKey(HKEY_LOCAL_MACHINE, (kLm + L"\\A").c_str(), KEY_READ | view, key) != ERROR_SUCCESS) continue;
        // Asks each view which of the two values it really holds, so the same loop serves one view
        // or two.
        for (const auto& v : {std::make_pair(L"Gone64", a), std::make_pair(L"Gone32", b)})
            if (RegQueryValueExW(key.Get(), v.first, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                expected.push_back({kProblemTypeDeepScanLM, L"HKEY_LOCAL_MACHINE\\software\\QpxZqDeepLM\\A", v.first,
                                    v.second, FlagOf(view), {kMissing + v.second}});
    }
    // Either one row from each view or both from the single view; another count means the fixture
    // is not as intended.
    ASSERT_EQ(2u, expected.size());
    CDeepScanLM lm;
    Bind(lm);
    EXPECT_EQ(kScanFinished, lm.Scan());
    // The reported keys begin with this text, and Row compares case exactly, which is why the
    // expected keys say software in lower case.
    EXPECT_EQ(L"software", lm.m_strStartPath);
    ExpectFindings(expected, RowsWith(lm, L"QpxZqDeepLM"));
}

TEST_F(DeepScanTest, WalkFinishesOnATreeSeveralHundredLevelsDeep) {
    const std::wstring base = L"Software\\QpxZqDeepTree";
    // The path has 22 + 450 * 2 = 922 characters, and only the last key holds a value.
    const std::wstring path = MakeDeepTree(HKEY_CURRENT_USER, base, 450);

    CDeepScanCU cu;
    Bind(cu);
    int result = 0;
    // The thread has 256 KB of stack, about 580 bytes for each of the 450 levels, so a walk that
    // recursed with a sizeable buffer per level would overflow it.
    EXPECT_TRUE(RunOnSmallStack([&] { result = cu.ScanKey(HKEY_CURRENT_USER, base, L"HKEY_CURRENT_USER"); }));
    EXPECT_EQ(kScanFinished, result);
    std::vector<Row> rows = RowsWith(cu, L"QpxZqDeepTree");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"HKEY_CURRENT_USER\\" + path, rows[0].key);
}

TEST_F(DeepScanTest, AllUsersMemberTakesTheContextAndBuildsNoProfileMap) {
    CDeepScanCU cu;
    BackupHolder holder;
    // One call on the outer scan must also reach its m_AllUsers member, which receives the same
    // two pointers.
    cu.BindContext(&m_stop, &holder);
    EXPECT_EQ(&m_stop, cu.m_AllUsers.m_pStopEvent);
    EXPECT_EQ(&holder, cu.m_AllUsers.m_pBackupHolder);
    EXPECT_TRUE(cu.m_AllUsers.m_mapProfiles.empty());
    EXPECT_TRUE(cu.m_AllUsers.IsAllUsers());
    EXPECT_FALSE(cu.IsAllUsers());
    // With an empty profile map, a path below the users folder comes back in lower case, while
    // other paths come back unchanged, case included.
    EXPECT_EQ(L"c:\\users\\x\\file.txt", cu.m_AllUsers.ExpandUserProfile(L"C:\\Users\\X\\File.txt"));
    EXPECT_EQ(L"C:\\a.txt", cu.m_AllUsers.ExpandUserProfile(L"C:\\a.txt"));
}

TEST_F(DeepScanTest, StopBeforeOrDuringGivesTwo) {
    // All values are in place before the first scan, and 300 per root leave time to stop a walk
    // midway.
    for (int i = 0; i < 300; ++i) {
        const std::wstring name = FormatString(L"v%03d", i);
        const std::wstring data = kGone + FormatString(L"\\s%03d.dll", i);
        SetText(HKEY_CURRENT_USER, kCu + L"\\Stop", name, data, 0, REG_SZ, kCu);
        SetText(HKEY_LOCAL_MACHINE, kLm + L"\\Stop", name, data, IsWow64() ? KEY_WOW64_64KEY : 0, REG_SZ, kLm);
    }
    std::unique_ptr<CDeepScan> before[] = {std::make_unique<CDeepScanCU>(), std::make_unique<CDeepScanLM>()};
    for (auto& scan : before) {
        Bind(*scan);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, scan->Scan());
        // Counts all findings, not just the fixture's: a scan that starts with the event set must
        // find nothing.
        EXPECT_EQ(0, scan->GetProblemCount());
        ResetEvent(m_stop);
    }
    std::unique_ptr<CDeepScan> during[] = {std::make_unique<CDeepScanCU>(), std::make_unique<CDeepScanLM>()};
    for (auto& scan : during) {
        // The helper leaves the event set after the first scan; without the reset the second would
        // stop before finding anything.
        ResetEvent(m_stop);
        Bind(*scan);
        // The pointer stays valid on the worker thread because the helper waits for that thread
        // before it returns.
        CDeepScan* p = scan.get();
        EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(*p, [p] { return p->Scan(); }));
        EXPECT_LT(RowsWith(*p, L"QpxZqDeep").size(), 300u);
    }
}

}  // namespace
