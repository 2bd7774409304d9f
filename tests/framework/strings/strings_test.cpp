/*
 * Pins down the string helpers by fixed inputs and outputs: formatting, case-blind comparison and
 * search, trimming, replacement and code-page conversion. The tests share no state and can run in
 * any order. Most of the cases sit at an edge, such as empty text, a null pointer, a search start
 * past the end or a result exactly as long as the bound.
 */
#include <gtest/gtest.h>

#include "framework/Strings.h"

TEST(FormatString, KeepsTheWideMeaningOfPercentS) {
    EXPECT_EQ(FormatString(L"%d   %s\r\n", 7, L"text"), L"7   text\r\n");
    // In a wide format %s takes wide text and %S narrow text; the standard C reading of %s would
    // differ.
    EXPECT_EQ(FormatString(L"%S|%02i-%02i-%02i", "narrow", 3, 15, 2024), L"narrow|03-15-2024");
    EXPECT_EQ(FormatString(L"%08lx", 0x040904B0ul), L"040904b0");
    EXPECT_EQ(FormatString(L"%0.2f", 1.0), L"1.00");
    EXPECT_EQ(FormatString(L"%I64u", 0x123456789ull), L"4886718345");
    EXPECT_EQ(FormatString(L""), L"");
    EXPECT_EQ(FormatString(nullptr), L"");
    EXPECT_EQ(FormatStringA("%s=%d", "n", 5), "n=5");
}

TEST(FormatString, CutsAnOverlongResultAtTheBound) {
    std::wstring big(kMaxFormattedChars + 100, L'x');
    std::wstring out = FormatString(L"%s!", big.c_str());
    EXPECT_EQ(out.size(), kMaxFormattedChars);
    EXPECT_EQ(out.back(), L'x');
    // One character below the bound plus the "!" makes exactly kMaxFormattedChars, which must pass
    // uncut.
    std::wstring exact(kMaxFormattedChars - 1, L'y');
    EXPECT_EQ(FormatString(L"%s!", exact.c_str()), exact + L"!");
}

TEST(CaseInsensitive, CompareAndSearch) {
    EXPECT_EQ(CompareNoCase(L"HKEY_Local_Machine", L"hkey_local_machine"), 0);
    // A plain comparison would say the opposite, as 'a' (0x61) lies above 'A' (0x41).
    EXPECT_LT(CompareNoCase(L"abc", L"ABD"), 0);
    EXPECT_GT(CompareNoCase(L"abcd", L"ABC"), 0);
    EXPECT_LT(CompareNoCase(L"", L"a"), 0);
    EXPECT_TRUE(EqualsNoCase(L"Software\\Classes", L"SOFTWARE\\classes"));
    EXPECT_FALSE(EqualsNoCase(L"abc", L"abcd"));
    EXPECT_TRUE(EqualsNoCase(L"\u00C4rger", L"\u00E4RGER"));
    EXPECT_TRUE(StartsWithNoCase(L"HKEY_CURRENT_USER\\x", L"hkey_current_user"));
    EXPECT_FALSE(StartsWithNoCase(L"HKEY", L"HKEY_"));
    EXPECT_TRUE(EndsWithNoCase(L"report.LOG", L".log"));
    EXPECT_FALSE(EndsWithNoCase(L"log", L".log"));
    // "C:\Windows\" is 11 characters long, so the match starts at index 11.
    EXPECT_EQ(FindNoCase(L"C:\\Windows\\System32", L"system32"), 11u);
    EXPECT_EQ(FindNoCase(L"abc", L"x"), std::wstring::npos);
    EXPECT_EQ(FindNoCase(L"abcabc", L"ABC", 1), 3u);
    EXPECT_EQ(FindNoCase(L"abc", L"a", 9), std::wstring::npos);
}

TEST(CaseMapping, LowerUpperTrim) {
    EXPECT_EQ(ToLower(L"MiXeD \u00C4"), L"mixed \u00E4");
    EXPECT_EQ(ToUpper(L"MiXeD \u00E4"), L"MIXED \u00C4");
    std::wstring s = L"AbC";
    MakeLower(s);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(Trim(L" \t a b \r\n"), L"a b");
    EXPECT_EQ(TrimLeft(L"  a "), L"a ");
    EXPECT_EQ(TrimRight(L"  a "), L"  a");
    EXPECT_EQ(Trim(L" \t "), L"");
    EXPECT_EQ(TrimChars(L"\"path\"", L"\""), L"path");
    EXPECT_EQ(TrimChars(L"\"\"", L"\""), L"");
}

TEST(Replace, AllOccurrencesWithoutRescanning) {
    std::wstring s = L"a..b..c";
    EXPECT_EQ(ReplaceAll(s, L"..", L"."), 2u);
    EXPECT_EQ(s, L"a.b.c");
    // Each of the three letters becomes two, giving six. Searching the inserted text again would
    // find a new "a" every time and not end.
    std::wstring t = L"aaa";
    EXPECT_EQ(ReplaceAll(t, L"a", L"aa"), 3u);
    EXPECT_EQ(t, L"aaaaaa");
    EXPECT_EQ(ReplaceAll(t, L"", L"x"), 0u);
}

TEST(Conversions, Utf8AndCodePage) {
    const std::wstring text = L"Gr\u00FC\u00DFe \u20AC \U0001F600";
    const std::string utf8 = WideToUtf8(text);
    // The literal is split before the "e", which would otherwise be read as another hex digit of
    // \x9F.
    EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(utf8), text);
    // The byte 0xFF occurs nowhere in valid UTF-8, so it turns into the replacement character and
    // the text after it survives.
    EXPECT_EQ(Utf8ToWide(std::string("a\xFF" "b")), L"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide(std::string()), L"");
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(AnsiToWide("plain", CP_ACP), L"plain");
    EXPECT_EQ(WideToAnsi(L"plain"), "plain");
    EXPECT_EQ(AnsiToWide("\xE4", 1252), L"\u00E4");
}

TEST(Conversions, CopyToBufferRefusesWhatDoesNotFit) {
    wchar_t buf[4] = {L'k', L'k', L'k', L'k'};
    // Four characters need five places with the terminator; the refused copy must leave the
    // buffer's old text.
    EXPECT_FALSE(CopyToBuffer(L"abcd", buf, 4));
    EXPECT_EQ(buf[0], L'k');
    EXPECT_TRUE(CopyToBuffer(L"abc", buf, 4));
    EXPECT_STREQ(buf, L"abc");
    EXPECT_FALSE(CopyToBuffer(L"", nullptr, 4));
}
