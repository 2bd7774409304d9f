#include <windows.h>
#include <gtest/gtest.h>

// The rig itself: a test executable starts under Wine in the WoW64 prefix.
TEST(Smoke, RunsAsThirtyTwoBitUnderWow64) {
    BOOL wow = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
    EXPECT_TRUE(wow);
}
