#include "scan/categories/CategorySharedFiles.h"

#include <sddl.h>

#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

const std::wstring kMarker = L"QpxZqShared";
const std::wstring kDllsKey = L"HKEY_LOCAL_MACHINE\\" + SharedDllsKeyPath;
const std::wstring kApprovedKey = L"HKEY_LOCAL_MACHINE\\" + ApprovedShellExtKeyPath;
// Class ids of the tests; no protected fragment occurs in them.
const std::wstring kClassPrefix = L"{51a7e000-7a6e-4c1a-9b1e-0000000000";
std::wstring ClassId(int n) { return kClassPrefix + FormatString(L"%02d}", n); }

std::wstring Missing(const std::wstring& name) { return FormatString(kMissingSharedText, name.c_str()); }

class SharedFilesTest : public RegistryFixture {};

TEST_F(SharedFilesTest, ReportsMissingSharedFilesInEveryViewInOrder) {
    for (REGSAM view : Views32Then64())
        SetValueIn(HKEY_LOCAL_MACHINE, SharedDllsKeyPath, kGone + L"\\" + kMarker + FormatString(L"\\v%d.dll", FlagOf(view)),
                   REG_DWORD, {1, 0, 0, 0}, view);
    std::vector<Row> expected;
    for (REGSAM scanView : Views32Then64())
        for (REGSAM writeView : Views32Then64()) {
            const std::wstring name = kGone + L"\\" + kMarker + FormatString(L"\\v%d.dll", FlagOf(writeView));
            UniqueHKey key;
            if (OpenRegKey(HKEY_LOCAL_MACHINE, SharedDllsKeyPath.c_str(), KEY_READ | scanView, key) != ERROR_SUCCESS ||
                RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                continue;
            expected.push_back({kProblemTypeSharedFile, kDllsKey, name, L"", FlagOf(scanView),
                                {Missing(FormatString(L"v%d.dll", FlagOf(writeView))), kGone + L"\\" + kMarker}});
        }
    CSharedFiles shared;
    Bind(shared);
    EXPECT_EQ(kScanFinished, shared.Scan());
    ExpectFindings(expected, RowsWith(shared, kMarker));
}

TEST_F(SharedFilesTest, NamesPresentProtectedOrTooLongAreNotReported) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    const std::wstring present = MakeFile(TempFolder() + L"\\" + kMarker + L"Present.dll");
    const std::wstring name225 = kGone + L"\\" + kMarker + std::wstring(225 - kGone.size() - kMarker.size() - 5, L'a') + L".dll";
    ASSERT_EQ(225u, name225.size());
    const std::wstring name226 = kGone + L"\\" + kMarker + std::wstring(226 - kGone.size() - kMarker.size() - 5, L'b') + L".dll";
    const std::wstring bare = kMarker + L"NoFolder.dll";
    const std::wstring protectedPath = kGone + L"\\Microsoft Shared\\" + kMarker + L"\\p.dll";
    const std::wstring protectedKey = kGone + L"\\" + kMarker + L"\\Google\\k.dll";
    for (const std::wstring* name : {&present, &name225, &name226, &bare, &protectedPath, &protectedKey})
        SetValueIn(HKEY_LOCAL_MACHINE, SharedDllsKeyPath, *name, REG_DWORD, {1, 0, 0, 0}, view);

    CSharedFiles shared;
    Bind(shared);
    EXPECT_EQ(kScanFinished, shared.Scan());
    std::vector<Row> rows;
    for (const Row& r : RowsWith(shared, kMarker))
        if (r.b32Bit == 0) rows.push_back(r);
    ExpectFindings({{kProblemTypeSharedFile, kDllsKey, name225, L"", 0, {Missing(name225.substr(kGone.size() + 1)), kGone}},
                    {kProblemTypeSharedFile, kDllsKey, bare, L"", 0, {Missing(bare), L""}}},
                   rows);
}

TEST_F(SharedFilesTest, ApprovedExtensionsOfUnregisteredClassesAreReported) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    // 1: no class; 2: class in the 32-bit view only; 3: class in the 64-bit view only;
    // 4: no class and data that is not text; 5: not a class id at all.
    SetTextIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, ClassId(1), L"QpxZq Approved One", view);
    Make(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassId(2), KEY_WOW64_32KEY);
    SetTextIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, ClassId(2), L"QpxZq Approved Two", view);
    Make(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassId(3), KEY_WOW64_64KEY);
    SetTextIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, ClassId(3), L"QpxZq Approved Three", view);
    SetValueIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, ClassId(4), REG_DWORD, {4, 0, 0, 0}, view);
    SetTextIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, kMarker + L"NotAClass", L"QpxZq Approved Five", view);

    CSharedFiles shared;
    Bind(shared);
    EXPECT_EQ(kScanFinished, shared.Scan());
    std::vector<Row> rows;
    for (const Row& r : RowsWith(shared, kClassPrefix))
        if (r.b32Bit == 0) rows.push_back(r);
    ExpectFindings({{kProblemTypeSharedFile, kApprovedKey, ClassId(1), L"", 0,
                     {Missing(L"QpxZq Approved One"), L"QpxZq Approved One"}},
                    {kProblemTypeSharedFile, kApprovedKey, ClassId(4), L"", 0, {Missing(L""), L""}}},
                   rows);
    EXPECT_TRUE(RowsWith(shared, kMarker + L"NotAClass").empty());
}

// Puts an open DACL back on a key that a test locked, so that it can be removed.
struct UnlockKeyAtEnd {
    std::wstring path;
    ~UnlockKeyAtEnd() {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &sd, nullptr))
            return;
        UniqueHKey key;
        if (OpenRegKey(HKEY_CLASSES_ROOT, path.c_str(), WRITE_DAC, key) == ERROR_SUCCESS)
            RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
    }
};

TEST_F(SharedFilesTest, ClassThatRefusesAccessCountsAsRegistered) {
    const std::wstring classPath = L"CLSID\\" + ClassId(6);
    HKEY created = Make(HKEY_CLASSES_ROOT, classPath);
    ASSERT_NE(nullptr, created);
    UnlockKeyAtEnd unlock{classPath};
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;KR;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                     &sd, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(created, DACL_SECURITY_INFORMATION, sd));
    LocalFree(sd);
    RegCloseKey(created);
    UniqueHKey probe;
    const LONG rc = OpenRegKey(HKEY_CLASSES_ROOT, classPath.c_str(), KEY_READ, probe);
    if (rc != ERROR_ACCESS_DENIED) GTEST_SKIP() << "this system does not enforce the key's access list (" << rc << ")";

    EXPECT_TRUE(CSharedFiles::IsClsidRegistered(ClassId(6)));
    SetTextIn(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath, ClassId(6), L"QpxZq Locked", IsWow64() ? KEY_WOW64_64KEY : 0);
    CSharedFiles shared;
    Bind(shared);
    EXPECT_EQ(kScanFinished, shared.Scan());
    EXPECT_TRUE(RowsWith(shared, ClassId(6)).empty());
}

TEST_F(SharedFilesTest, StopBeforeOrDuringGivesTwo) {
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    for (int i = 0; i < 300; ++i)
        SetValueIn(HKEY_LOCAL_MACHINE, SharedDllsKeyPath, kGone + L"\\" + kMarker + FormatString(L"\\s%03d.dll", i),
                   REG_DWORD, {1, 0, 0, 0}, view);
    {
        CSharedFiles shared;
        Bind(shared);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, shared.Scan());
        EXPECT_TRUE(RowsWith(shared, kMarker).empty());
        ResetEvent(m_stop);
    }
    CSharedFiles shared;
    Bind(shared);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(shared, [&] { return shared.Scan(); }));
    const size_t found = RowsWith(shared, kMarker).size();
    EXPECT_GE(shared.GetProblemCount(), 1);
    EXPECT_LT(found, 300u);
}

}  // namespace
