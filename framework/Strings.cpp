/*
 * Formats, compares, trims, replaces and converts strings for the rest of the program. Formatting
 * and both conversion directions work in two passes: one call measures, the string is sized, and a
 * second call fills it. The case-insensitive tests share EqualRangeNoCase, while FindNoCase
 * searches upper-cased copies. Failures show as empty strings or false, not as exceptions of their
 * own.
 */
#include "framework/Strings.h"

#include <cstdio>
#include <cwchar>

// The C library here is the system's msvcrt: _vsnwprintf / _vscwprintf keep the Microsoft
// meaning of %s in a wide format (a wide string), which every format text of the program
// relies on. The portable swprintf family of the toolchain follows C99 instead.

namespace {

// Measures first, so the result is cut only when it is longer than the bound.
template <class Char, class Count, class Print>
std::basic_string<Char> FormatBounded(const Char* fmt, va_list args, Count count, Print print) {
    using String = std::basic_string<Char>;
    if (!fmt) return String();
    va_list probe;
    // Measuring walks through the argument list and uses it up, so each pass gets its own copy and
    // the caller's args stays unread.
    va_copy(probe, args);
    int needed = count(fmt, probe);
    va_end(probe);
    // Zero is a format that yields no text, a negative count one that was rejected; both end as an
    // empty string.
    if (needed <= 0) return String();
    size_t length = static_cast<size_t>(needed);
    bool cut = length > kMaxFormattedChars;
    if (cut) length = kMaxFormattedChars;
    // The extra character is room for the terminator and is dropped by the resize below. With
    // L"ab%d" and 123, needed is 5, the buffer holds 6, and the text is resized to 5.
    String out(length + 1, Char());
    va_list copy;
    va_copy(copy, args);
    int written = print(&out[0], length + 1, fmt, copy);
    va_end(copy);
    // A negative result is an error only when the text was expected to fit. For a cut text it
    // means the buffer was filled: with needed 2000000, length becomes 1048576 and that many
    // characters are kept.
    if (written < 0 && !cut) return String();
    out.resize(written < 0 ? length : static_cast<size_t>(written));
    return out;
}

}  // namespace

std::wstring FormatStringV(const wchar_t* fmt, va_list args) {
    return FormatBounded<wchar_t>(fmt, args, _vscwprintf, _vsnwprintf);
}

std::wstring FormatString(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::wstring s = FormatStringV(fmt, args);
    va_end(args);
    return s;
}

std::string FormatStringVA(const char* fmt, va_list args) {
    return FormatBounded<char>(fmt, args, _vscprintf, _vsnprintf);
}

std::string FormatStringA(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = FormatStringVA(fmt, args);
    va_end(args);
    return s;
}

namespace {

// CompareStringOrdinal takes int lengths; texts beyond that are not the program's.
int ClampLength(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }

// Both ranges must hold at least n characters; the callers compare sizes first. An empty range
// matches without a system call.
bool EqualRangeNoCase(const wchar_t* a, const wchar_t* b, size_t n) {
    if (n == 0) return true;
    return CompareStringOrdinal(a, ClampLength(n), b, ClampLength(n), TRUE) == CSTR_EQUAL;
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

}  // namespace

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    int r = CompareStringOrdinal(a.c_str(), ClampLength(a.size()), b.c_str(), ClampLength(b.size()), TRUE);
    if (r == 0) {
        // Not expected; fall back to a plain ordinal order so sorting stays well defined.
        return a.compare(b);
    }
    // The system answers 1, 2 or 3 for less, equal and greater, and CSTR_EQUAL is 2, so this gives
    // -1, 0 or 1. Its 0 means failure and was handled above.
    return r - CSTR_EQUAL;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && EqualRangeNoCase(a.c_str(), b.c_str(), a.size());
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && EqualRangeNoCase(text.c_str(), prefix.c_str(), prefix.size());
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
    // The size test comes first because the subtraction would wrap for a suffix longer than the
    // text. For "readme.TXT" and ".txt" the comparison starts at 10 - 4 = 6.
    return text.size() >= suffix.size() &&
           EqualRangeNoCase(text.c_str() + (text.size() - suffix.size()), suffix.c_str(), suffix.size());
}

size_t FindNoCase(const std::wstring& haystack, const std::wstring& needle, size_t from) {
    // A start equal to the size is allowed, so an empty needle is still found at the very end.
    if (from > haystack.size()) return std::wstring::npos;
    if (needle.empty()) return from;
    // Upper-casing in place keeps the length, so a position in the copy is also one in haystack
    // once from is added back. Searching "C:\Temp\temp" for "temp" from 4 looks in "EMP\TEMP",
    // finds 4 and returns 8.
    std::wstring h = ToUpper(haystack.substr(from));
    std::wstring n = ToUpper(needle);
    size_t pos = h.find(n);
    return pos == std::wstring::npos ? pos : pos + from;
}

void MakeLower(std::wstring& text) {
    // The length is passed explicitly, so characters after an embedded null are mapped too.
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
}

void MakeUpper(std::wstring& text) {
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
}

std::wstring ToLower(std::wstring text) {
    MakeLower(text);
    return text;
}

std::wstring ToUpper(std::wstring text) {
    MakeUpper(text);
    return text;
}

std::wstring TrimLeft(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

std::wstring TrimRight(const std::wstring& text) {
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::wstring Trim(const std::wstring& text) { return TrimRight(TrimLeft(text)); }

std::wstring TrimChars(const std::wstring& text, const std::wstring& chars) {
    size_t first = text.find_first_not_of(chars);
    // Text made up only of the given characters, or empty text, has nothing to keep. Past this
    // point last is certain to be found as well.
    if (first == std::wstring::npos) return std::wstring();
    size_t last = text.find_last_not_of(chars);
    // Both ends are inclusive, hence the + 1: "--ab-" trimmed of "-" has first 2 and last 3, so 2
    // characters remain.
    return text.substr(first, last - first + 1);
}

size_t ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.empty()) return 0;
    size_t count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        // Stepping over the inserted text keeps it from being searched again. Replacing "a" by
        // "aa" in "aba" gives "aabaa" with a count of 2 instead of growing for ever.
        pos += to.size();
        ++count;
    }
    return count;
}

namespace {

std::wstring MultiByteToWide(UINT codePage, const char* data, size_t bytes) {
    // The system call takes an int length, so larger input is refused rather than converted in
    // part.
    if (!data || bytes == 0 || bytes > 0x7FFFFFFF) return std::wstring();
    // Given an explicit byte count, the call neither needs nor counts a terminator, so n is
    // exactly the number of characters to store.
    int n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(bytes), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(bytes), &out[0], n);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string WideToMultiByte(UINT codePage, const std::wstring& text) {
    if (text.empty() || text.size() > 0x7FFFFFFF) return std::string();
    int len = static_cast<int>(text.size());
    // The last two arguments must be null for CP_UTF8, or the call fails.
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(codePage, 0, text.c_str(), len, &out[0], n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace

std::wstring Utf8ToWideN(const char* data, size_t bytes) { return MultiByteToWide(CP_UTF8, data, bytes); }
std::wstring Utf8ToWide(const std::string& text) { return MultiByteToWide(CP_UTF8, text.data(), text.size()); }
std::string WideToUtf8(const std::wstring& text) { return WideToMultiByte(CP_UTF8, text); }
std::wstring AnsiToWideN(const char* data, size_t bytes, UINT codePage) { return MultiByteToWide(codePage, data, bytes); }
std::wstring AnsiToWide(const std::string& text, UINT codePage) {
    return MultiByteToWide(codePage, text.data(), text.size());
}
std::string WideToAnsi(const std::wstring& text, UINT codePage) { return WideToMultiByte(codePage, text); }

bool CopyToBuffer(const std::wstring& text, wchar_t* buffer, size_t capacity) {
    // The + 1 is the terminator: a text of 5 characters needs a capacity of at least 6.
    if (!buffer || text.size() + 1 > capacity) return false;
    // wstring::copy writes no terminator, so it is added separately.
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return true;
}
