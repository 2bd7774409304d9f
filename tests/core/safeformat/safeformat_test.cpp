#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/SafeFormat.h"

namespace {

std::wstring Printf(const wchar_t* fmt, ...) {
    wchar_t buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = _vsnwprintf(buf, 511, fmt, ap);
    va_end(ap);
    buf[511] = 0;
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n));
}

}  // namespace

// Well-formed texts come out exactly as the C library would write them.
TEST(SafeFormat, WellFormedIntegersMatchPrintf) {
    struct Case {
        const wchar_t* fmt;
        long long value;
    } cases[] = {
        {L"%d days ago", 17},   {L"%d", -5},          {L"%5d|", 42},      {L"%-5d|", 42},    {L"%05d", -42},
        {L"%+d", 7},            {L"% d", 7},          {L"%.3d", 7},       {L"%8.3d", -7},    {L"%x", 255},
        {L"%X", 0xBEEF},        {L"%#x", 255},        {L"%08X", 0xABC},   {L"%o", 8},        {L"%#o", 8},
        {L"%u", 4000000000LL},  {L"%u", -1},          {L"%i", 0},         {L"%.0d|", 0},     {L"%ld", 123456},
        {L"%hd", 70000},        {L"%lu", 3000000000LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFormat(c.fmt, {static_cast<int>(c.value)}), Printf(c.fmt, static_cast<int>(c.value)))
            << c.fmt;
    }
    EXPECT_EQ(SafeFormat(L"%I64d", {-9000000000LL}), Printf(L"%I64d", -9000000000LL));
    EXPECT_EQ(SafeFormat(L"%lld|%llx", {1234567890123LL, 255LL}), Printf(L"%lld|%llx", 1234567890123LL, 255LL));
}

TEST(SafeFormat, WellFormedTextsMatchPrintf) {
    struct Case {
        const wchar_t* fmt;
        const wchar_t* text;
    } cases[] = {
        {L"Invalid file reference: %s", L"C:\\x.dll"}, {L"[%10s]", L"abc"}, {L"[%-10s]", L"abc"},
        {L"[%.2s]", L"abcdef"},                        {L"[%6.2s]", L"abcdef"}, {L"%s", L""},
        {L"%ls!", L"wide"},                             {L"100%% %s", L"done"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFormat(c.fmt, {c.text}), Printf(c.fmt, c.text)) << c.fmt;
    EXPECT_EQ(SafeFormat(L"%s in %s at %s", {L"a", L"b", L"c"}), L"a in b at c");
    EXPECT_EQ(SafeFormat(L"%c%c", {65, 0x416}), Printf(L"%c%c", 65, 0x416));
    EXPECT_EQ(SafeFormat(L"%d of %d errors in %s", {3, 10, L"Fonts"}), L"3 of 10 errors in Fonts");
}

// The hostile texts a broken translation can carry: nothing is read that was not given,
// and whatever cannot be filled stays in the text as written.
TEST(SafeFormat, HostileTextsGivePlainText) {
    EXPECT_EQ(SafeFormat(L"%d %s %n %x", {5}), L"5 %s %n %x");
    EXPECT_EQ(SafeFormat(L"%d %s %n %x", {L"abc"}), L"abc %s %n %x");
    EXPECT_EQ(SafeFormat(L"%d %s %n %x", {}), L"%d %s %n %x");

    struct Case {
        const wchar_t* fmt;
        const wchar_t* expected;
    } cases[] = {
        {L"%s %s %s", L"one %s %s"},      // fewer arguments than conversions
        {L"%n%s", L"%none"},               // %n is never filled and takes no argument
        {L"%p", L"%p"},                    // neither is a pointer
        {L"%a %s", L"%a one"},             // nor a hexadecimal floating-point value
        {L"%*d %s", L"%*d one"},           // nor a width from the argument list
        {L"%1$s", L"%1$s"},                // nor a positional argument
        {L"50%", L"50%"},                  // a lone percent at the end
        {L"%", L"%"},
        {L"%l", L"%l"},                    // a length without a conversion
        {L"%99999999s", L"%99999999s"},    // a width no screen needs
        {L"%.99999999s", L"%.99999999s"},
        {L"%%s", L"%s"},
        {L"%y %s", L"%y one"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFormat(c.fmt, {L"one"}), c.expected) << c.fmt;
}

// A translator who writes %d where the program passes a text (or the other way round) gets
// the argument written plainly instead of a pointer value.
TEST(SafeFormat, MismatchedKindsWritePlainly) {
    EXPECT_EQ(SafeFormat(L"%d keys", {L"HKEY_CURRENT_USER\\x"}), L"HKEY_CURRENT_USER\\x keys");
    EXPECT_EQ(SafeFormat(L"[%4s]", {7}), L"[   7]");
    EXPECT_EQ(SafeFormat(L"%s", {-12}), L"-12");
}

// The compaction pages format percentages and sizes as real numbers.
TEST(SafeFormat, RealNumbersMatchPrintf) {
    struct Case {
        const wchar_t* fmt;
        double value;
    } cases[] = {
        {L"%.2f%% fragmented", 12.345}, {L"%f", 1.5},   {L"%8.3f|", -3.14159}, {L"%-8.1f|", 2.25},
        {L"%e", 12345.678},             {L"%.3E", 0.5}, {L"%g", 0.0001},       {L"%G", 1e20},
        {L"%+.0f", 2.5},                {L"%010.2f", -1.0}, {L"%lf", 7.0},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFormat(c.fmt, {c.value}), Printf(c.fmt, c.value)) << c.fmt;
    EXPECT_EQ(SafeFormat(L"%.1f", {3}), L"3.0");          // an integer given to %f
    EXPECT_EQ(SafeFormat(L"%d%%", {99.9}), L"99%");       // a real number given to %d
    EXPECT_EQ(SafeFormat(L"%s", {0.5}), L"0.5");
    EXPECT_EQ(SafeFormat(L"%.2f", {L"n/a"}), L"n/a");
    EXPECT_EQ(SafeFormat(L"%1024.1000f", {1e300}).size(), 1302u);
}

TEST(SafeFormat, LongArgumentsAreNotCut) {
    std::wstring big(100000, L'x');
    EXPECT_EQ(SafeFormat(L"<%s>", {big}), L"<" + big + L">");
    EXPECT_EQ(SafeFormat(L"%1024d", {1}).size(), 1024u);
}
