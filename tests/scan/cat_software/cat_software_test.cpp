#include "scan/categories/CategorySoftware.h"

#include "scan/Problem.h"
#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

const std::wstring kMarker = L"QpxZqSw";
const std::wstring kHklm = L"HKEY_LOCAL_MACHINE\\";

struct SkipEmptyKeys {
    DWORD saved = SetChkSkipEmptyKeys;
    explicit SkipEmptyKeys(DWORD v) { SetChkSkipEmptyKeys = v; }
    ~SkipEmptyKeys() { SetChkSkipEmptyKeys = saved; }
};

class SoftwareTest : public RegistryFixture {
protected:
    std::wstring Uninstall(const std::wstring& name) { return UninstallKeyPath + L"\\" + kMarker + name; }
    std::wstring Arp(const std::wstring& name) { return ArpCacheKeyPath + L"\\" + kMarker + name; }
    // The Uninstall, ARPCache and Folders passes run 32-bit view first; every pass that
    // sees a key gives its row.
    template <class MakeRow>
    void InEveryPass(std::vector<Row>& rows, const std::wstring& path, MakeRow make) {
        for (REGSAM view : Views32Then64())
            if (KeyVisible(HKEY_LOCAL_MACHINE, path, view)) rows.push_back(make(FlagOf(view)));
    }
};

TEST_F(SoftwareTest, UninstallEntriesWithMissingFilesOrCommands) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    const std::wstring remover = kGone + L"\\QpxZqRemover.exe";
    const std::wstring icon = kGone + L"\\QpxZqIcon.ico";
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Missing"), L"DisplayName", L"QpxZq Missing Program", view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Missing"), L"UninstallString", remover, view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Missing"), L"DisplayIcon", icon, view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Missing"), L"readme", kGone + L"\\Microsoft Shared\\readme.txt", view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"NoCommand"), L"DisplayName", L"QpxZq No Command", view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"NoName"), L"QuietUninstallString", remover, view);
    // Exempt, whatever the data.
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"System"), L"UninstallString", remover, view);
    SetDword(HKEY_LOCAL_MACHINE, Uninstall(L"System"), L"SystemComponent", 0, view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"NoRemove"), L"NOREMOVE", L"", view);
    // Present: a bare name of a file in the system folder, and a file that exists.
    CSoftware probe;
    const std::wstring sysName = L"QpxZqSysOnly.exe";
    MakeFile(probe.m_strSystemFolder + sysName);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"SysOnly"), L"UninstallString", sysName, view);
    const std::wstring present = MakeFile(TempFolder() + L"\\QpxZqSwPresent.exe");
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Present"), L"UninstallString", present, view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Present"), L"readme", present, view);
    // Values that are not strings or too long are not files.
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Odd"), L"UninstallString", present, view);
    SetRaw(HKEY_LOCAL_MACHINE, Uninstall(L"Odd"), L"InstallSource", REG_BINARY, TextBytes(icon), view);
    SetText(HKEY_LOCAL_MACHINE, Uninstall(L"Odd"), L"helpstring", kGone + L"\\" + std::wstring(520, L'h'), view);

    const std::wstring ukey = kHklm + Uninstall(L"Missing");
    std::vector<Row> expected;
    for (REGSAM pass : Views32Then64()) {
        if (!KeyVisible(HKEY_LOCAL_MACHINE, Uninstall(L"Missing"), pass)) continue;
        const int f = FlagOf(pass);
        expected.push_back({kProblemTypeSoftwareUninstall, ukey, L"UninstallString", remover, f, {L"QpxZq Missing Program"}});
        expected.push_back({kProblemTypeDeepScanLM, ukey, L"DisplayIcon", icon, f, {L"QpxZq Missing Program"}});
        expected.push_back({kProblemTypeSoftwareUninstall, kHklm + Uninstall(L"NoCommand"), L"UninstallString", L"", f,
                            {L"QpxZq No Command"}});
        expected.push_back({kProblemTypeSoftwareUninstall, kHklm + Uninstall(L"NoName"), L"QuietUninstallString", remover,
                            f, {kMarker + L"NoName"}});
    }
    ASSERT_FALSE(expected.empty());
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanFinished, software.Scan());
    ExpectFindings(expected, RowsWith(software, kMarker));
}

TEST_F(SoftwareTest, EmptyEntriesAndOrphanedCacheEntries) {
    for (REGSAM view : Views32Then64()) {
        Make(HKEY_LOCAL_MACHINE, Uninstall(L"Empty"), view);
        SetText(HKEY_LOCAL_MACHINE, Uninstall(L"DefaultOnly"), L"", L"x", view);
        Make(HKEY_LOCAL_MACHINE, Uninstall(L"WithSub") + L"\\Child", view, Uninstall(L"WithSub"));
        Make(HKEY_LOCAL_MACHINE, Arp(L"Orphan"), view);
        Make(HKEY_LOCAL_MACHINE, Arp(L"Empty"), view);
    }
    std::vector<Row> expected;
    InEveryPass(expected, Arp(L"Orphan"), [&](int f) {
        return Row{kProblemTypeSoftwareIncomplete, kHklm + Arp(L"Orphan"), L"", L"", f,
                   {kIncompleteText + kMarker + L"Orphan"}};
    });
    {
        SkipEmptyKeys skip(1);
        CSoftware software;
        Bind(software);
        EXPECT_EQ(kScanFinished, software.Scan());
        ExpectFindings(expected, RowsWith(software, kMarker));
    }
    SkipEmptyKeys keep(0);
    for (const wchar_t* name : {L"Empty", L"DefaultOnly"})
        InEveryPass(expected, Uninstall(name), [&](int f) {
            return Row{kProblemTypeSoftwareIncomplete, kHklm + Uninstall(name), L"UninstallString", L"", f,
                       {kIncompleteText + kMarker + name}};
        });
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanFinished, software.Scan());
    ExpectFindings(expected, RowsWith(software, kMarker));
}

// The control panel caches the programs of both views in one list: a cache entry whose
// program is registered in the other view only is not an orphan.
TEST_F(SoftwareTest, CacheEntryOfAProgramOfTheOtherViewIsKept) {
    if (!IsWow64()) GTEST_SKIP() << "one view on 32-bit Windows";
    const std::vector<REGSAM> views = Views32Then64();
    for (size_t i = 0; i < views.size(); ++i) {
        const std::wstring name = FormatString(L"Cross%u", static_cast<unsigned>(i));
        Make(HKEY_LOCAL_MACHINE, Arp(name), views[i]);
        SetDword(HKEY_LOCAL_MACHINE, Uninstall(name), L"SystemComponent", 1, views[1 - i]);
        if (KeyVisible(HKEY_LOCAL_MACHINE, Uninstall(name), views[i]))
            GTEST_SKIP() << "this system shares the Uninstall key between the views";
    }
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanFinished, software.Scan());
    EXPECT_EQ(std::vector<Row>(), RowsWith(software, kMarker + L"Cross"));
}

TEST_F(SoftwareTest, InstallerFolderFindingNamesOneFolder) {
    const std::wstring gone = kGone + L"\\" + kMarker + L"Folder\\";
    const std::wstring present = TempFolder() + L"\\";
    for (REGSAM view : Views32Then64()) {
        SetValueIn(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath, gone, REG_SZ, TextBytes(L""), view);
        SetValueIn(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath, present + kMarker + L"\\..\\", REG_SZ, TextBytes(L""),
                   view);
    }
    std::vector<Row> expected;
    InEveryPass(expected, InstallerFoldersKeyPath, [&](int f) {
        return Row{kProblemTypeSoftwareUninstall, kHklm + InstallerFoldersKeyPath, gone, L"", f, {gone}};
    });
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanFinished, software.Scan());
    ExpectFindings(expected, RowsWith(software, kMarker + L"Folder"));
    // What the repair tells apart: this finding deletes its one value, an uninstall entry's
    // type 36 its whole key.
    for (const auto& p : software.m_arrProblems) {
        if (p->m_strValueName == gone) {
            EXPECT_TRUE(IsInstallerFolderProblem(*p));
        }
    }
    CProblem entry;
    entry.m_nEntryType = kProblemTypeSoftwareUninstall;
    entry.m_strKey = kHklm + Uninstall(L"X");
    entry.m_strValueName = L"UninstallString";
    EXPECT_FALSE(IsInstallerFolderProblem(entry));
    entry.m_strKey = kHklm + InstallerFoldersKeyPath;
    entry.m_strValueName.clear();
    EXPECT_FALSE(IsInstallerFolderProblem(entry));
}

TEST_F(SoftwareTest, InstallerKeyValuesAndDrivePathNames) {
    const std::wstring base = InstallerKeyPath + L"\\" + kMarker + L"Inst";
    const std::wstring sub = base + L"\\Sub";
    const std::wstring named = kGone + L"\\named.dll";
    const std::wstring quoted = L"\"" + kGone + L"\\quoted.dll\"";
    const std::wstring data = kGone + L"\\data.dll";
    SetText(HKEY_CLASSES_ROOT, sub, named, L"", 0, REG_SZ, base);
    SetText(HKEY_CLASSES_ROOT, sub, quoted, L"", 0, REG_SZ, base);
    // A longer value first, so that a read past the next value's bytes would show.
    SetText(HKEY_CLASSES_ROOT, sub, L"Long", kGone + L"\\" + std::wstring(80, L'z') + L".dll", 0, REG_SZ, base);
    const std::wstring unterminated = kGone + L"\\u.dll";
    std::vector<BYTE> bytes = TextBytes(unterminated);
    bytes.resize(bytes.size() - 2);
    SetRaw(HKEY_CLASSES_ROOT, sub, L"Unterminated", REG_SZ, bytes, 0, base);
    SetText(HKEY_CLASSES_ROOT, sub, L"Data", data, 0, REG_SZ, base);
    SetText(HKEY_CLASSES_ROOT, sub, kGone + L"\\" + std::wstring(1100, L'n') + L".dll", L"", 0, REG_SZ, base);
    SetText(HKEY_CLASSES_ROOT, sub, L"Huge", kGone + L"\\" + std::wstring(1100, L'g') + L".dll", 0, REG_SZ, base);
    SetText(HKEY_CLASSES_ROOT, base + L"\\Wow6432Node\\Hidden", L"Data", kGone + L"\\hidden.dll", 0, REG_SZ, base);

    const std::wstring key = L"HKEY_CLASSES_ROOT\\" + sub;
    // The walk runs in the 64-bit view under WOW64 and in the one view of 32-bit Windows.
    const int dataFlag = 0;
    const std::wstring missing = kMissingFileText;
    const std::wstring longData = kGone + L"\\" + std::wstring(80, L'z') + L".dll";
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanFinished, software.Scan());
    ExpectFindings({{kProblemTypeDeepScanLM, key, named, named, 0, {missing + named}},
                    {kProblemTypeDeepScanLM, key, quoted, quoted, 0, {missing + quoted}},
                    {kProblemTypeDeepScanLM, key, L"Long", longData, dataFlag, {missing + longData}},
                    {kProblemTypeDeepScanLM, key, L"Unterminated", unterminated, dataFlag, {missing + unterminated}},
                    {kProblemTypeDeepScanLM, key, L"Data", data, dataFlag, {missing + data}}},
                   RowsWith(software, kMarker + L"Inst"));

    // The walk through the 32-bit view marks the data findings, never the name findings.
    if (IsWow64() && KeyVisible(HKEY_CLASSES_ROOT, sub, KEY_WOW64_32KEY)) {
        CSoftware view32;
        Bind(view32);
        EXPECT_EQ(kScanFinished, view32.ScanInstallerKey(HKEY_CLASSES_ROOT, base, L"HKEY_CLASSES_ROOT", false));
        ExpectSameRows({{kProblemTypeDeepScanLM, key, named, named, 0, {missing + named}},
                        {kProblemTypeDeepScanLM, key, quoted, quoted, 0, {missing + quoted}},
                        {kProblemTypeDeepScanLM, key, L"Long", longData, 1, {missing + longData}},
                        {kProblemTypeDeepScanLM, key, L"Unterminated", unterminated, 1, {missing + unterminated}},
                        {kProblemTypeDeepScanLM, key, L"Data", data, 1, {missing + data}}},
                       RowsWith(view32, kMarker + L"Inst"));
    }
}

TEST_F(SoftwareTest, InstallerWalkFinishesOnADeepTree) {
    const std::wstring base = InstallerKeyPath + L"\\" + kMarker + L"Deep";
    const int depth = 400;
    const std::wstring path = MakeDeepTree(HKEY_CLASSES_ROOT, base, depth);

    // On a thread with a small stack, as a worker might have.
    CSoftware software;
    Bind(software);
    int result = 0;
    EXPECT_TRUE(RunOnSmallStack([&] {
        result = software.ScanInstallerKey(HKEY_CLASSES_ROOT, InstallerKeyPath, L"HKEY_CLASSES_ROOT", IsWow64());
    }));
    EXPECT_EQ(kScanFinished, result);
    std::vector<Row> rows = RowsWith(software, kMarker + L"Deep");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"HKEY_CLASSES_ROOT\\" + path, rows[0].key);
}

TEST_F(SoftwareTest, StopBeforeOrDuringGivesTwo) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    for (int i = 0; i < 150; ++i)
        SetText(HKEY_LOCAL_MACHINE, Uninstall(FormatString(L"Stop%03d", i)), L"UninstallString",
                kGone + FormatString(L"\\s%03d.exe", i), view);
    {
        CSoftware software;
        Bind(software);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, software.Scan());
        EXPECT_TRUE(RowsWith(software, kMarker).empty());
        ResetEvent(m_stop);
    }
    CSoftware software;
    Bind(software);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(software, [&] { return software.Scan(); }));
    const size_t found = RowsWith(software, kMarker).size();
    EXPECT_GE(software.GetProblemCount(), 1);
    EXPECT_LT(found, 150u);
}

}  // namespace
