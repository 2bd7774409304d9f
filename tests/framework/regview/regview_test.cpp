/*
 * Runs the registry-view helpers against the live system, from a 32-bit process on 64-bit Windows:
 * flag arithmetic first, then file redirection, handle ownership and the recursive key delete. The
 * expected results rest on WoW64, which gives such a process its own System32 and its own view of
 * the machine's Software key. The delete test writes under HKEY_LOCAL_MACHINE, so the process
 * needs the right to do that.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/File.h"
#include "framework/RegView.h"

namespace {

// The machine type in a PE file's header: 0x14C for i386, 0x8664 for x64.
WORD MachineOf(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 0x40) return 0;
    // The little-endian offset stored at 0x3C leads to the PE signature, and the machine word
    // follows its four bytes: with an offset of 0x80 it is read from 0x84 and 0x85. A result of 0
    // means a missing or too short file.
    uint32_t pe = bytes[0x3C] | (bytes[0x3D] << 8) | (bytes[0x3E] << 16) | (bytes[0x3F] << 24);
    if (pe + 6 > bytes.size()) return 0;
    return static_cast<WORD>(bytes[pe + 4] | (bytes[pe + 5] << 8));
}

std::wstring System32File(const wchar_t* name) {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\System32\\" + name;
}

}  // namespace

TEST(RegView, ThePrefixIs64BitWindows) {
    EXPECT_TRUE(IsProcessWow64());
    EXPECT_TRUE(IsWindows64());
    EXPECT_EQ(RegViewFlag(true), static_cast<REGSAM>(KEY_WOW64_32KEY));
    EXPECT_EQ(RegViewFlag(false), static_cast<REGSAM>(KEY_WOW64_64KEY));
    EXPECT_TRUE(IsRegView32(KEY_READ | KEY_WOW64_32KEY));
    EXPECT_FALSE(IsRegView32(KEY_READ | KEY_WOW64_64KEY));
    // The input carries both view bits, since 0x2011F already holds 0x100 and the flag adds 0x200:
    // 0x2031F has to come back as 0x2001F.
    EXPECT_EQ(StripRegView(0x2011F | KEY_WOW64_32KEY), static_cast<REGSAM>(0x2001F));
}

TEST(RegView, RedirectionGuardReachesTheNativeSystemFolder) {
    const std::wstring kernel = System32File(L"kernel32.dll");
    EXPECT_EQ(MachineOf(kernel), 0x14C) << "redirected to the 32-bit folder";
    {
        FsRedirectionOff off;
        ASSERT_TRUE(off.Active());
        EXPECT_EQ(MachineOf(kernel), 0x8664);
    }
    EXPECT_EQ(MachineOf(kernel), 0x14C) << "the guard turned redirection back on";
}

TEST(UniqueHKey, NeverClosesAPredefinedRoot) {
    EXPECT_TRUE(IsPredefinedRegKey(HKEY_CLASSES_ROOT));
    EXPECT_TRUE(IsPredefinedRegKey(HKEY_CURRENT_CONFIG));
    EXPECT_FALSE(IsPredefinedRegKey(nullptr));
    {
        UniqueHKey root(HKEY_CURRENT_USER);
    }
    HKEY probe = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &probe), ERROR_SUCCESS)
        << "HKEY_CURRENT_USER still works after its owner went away";
    UniqueHKey owned(probe);
    EXPECT_TRUE(owned);
    // The move empties the source, so the handle has one owner and is closed once.
    UniqueHKey moved(std::move(owned));
    EXPECT_FALSE(owned);
    EXPECT_EQ(moved.Get(), probe);
}

TEST(DeleteRegTree, RemovesATreeInTheGivenViewOnly) {
    const std::wstring path = L"Software\\QpxTestRegView_" + std::to_wstring(GetCurrentProcessId());
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY k = nullptr;
        // The nested a\b makes the delete recurse, as RegDeleteKey refuses a key that still has
        // sub-keys.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + L"\\a\\b").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    EXPECT_EQ(DeleteRegTree(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_32KEY), ERROR_SUCCESS);
    UniqueHKey k;
    EXPECT_NE(OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ | KEY_WOW64_32KEY, k), ERROR_SUCCESS);
    EXPECT_FALSE(k);
    EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ | KEY_WOW64_64KEY, k), ERROR_SUCCESS);
    // Closed before the delete, because a deleted key lingers until its last handle is closed.
    k.Reset();
    EXPECT_EQ(DeleteRegTree(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY), ERROR_SUCCESS);
    EXPECT_EQ(DeleteRegTree(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteRegTree(HKEY_LOCAL_MACHINE, L"", 0), ERROR_INVALID_PARAMETER);
}
