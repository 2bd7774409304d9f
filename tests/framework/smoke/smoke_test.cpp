#include <windows.h>
#include <gtest/gtest.h>

// The rig itself: a test executable starts under Wine, as a 32-bit process under
// WoW64 in the main prefix and natively in the 32-bit one (which has no SysWOW64).
TEST(Smoke, ThirtyTwoBitProcessInEitherPrefix) {
    BOOL wow = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
    wchar_t sysWow[MAX_PATH] = {};
    UINT n = GetSystemWow64DirectoryW(sysWow, MAX_PATH);
    EXPECT_EQ(wow != FALSE, n != 0);
}
