// Small string helpers over std::wstring: bounded printf-style formatting, case-insensitive
// comparison, case mapping, trimming and the UTF-8 / code-page conversions.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <vector>

// The longest text FormatString produces, in characters; a longer result is cut there.
constexpr size_t kMaxFormattedChars = 1024 * 1024;

// printf-style formatting with the Microsoft meaning of the conversions: in a wide format
// "%s" takes a wide string (wchar_t*), "%S" a narrow one. The result is cut at
// kMaxFormattedChars; a format the C library rejects gives an empty text.
std::wstring FormatString(const wchar_t* fmt, ...);
std::wstring FormatStringV(const wchar_t* fmt, va_list args);
// Narrow counterpart: "%s" takes a char*.
std::string FormatStringA(const char* fmt, ...);
std::string FormatStringVA(const char* fmt, va_list args);

// Ordinal comparison ignoring case (the system's upper-case table): <0, 0, >0.
int CompareNoCase(const std::wstring& a, const std::wstring& b);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix);
// Position of needle in haystack ignoring case, or std::wstring::npos.
size_t FindNoCase(const std::wstring& haystack, const std::wstring& needle, size_t from = 0);

// Case mapping with the system's tables (CharLowerBuffW / CharUpperBuffW).
std::wstring ToLower(std::wstring text);
std::wstring ToUpper(std::wstring text);
void MakeLower(std::wstring& text);
void MakeUpper(std::wstring& text);

// Trimming of white space (blank, tab, CR, LF, vertical tab, form feed).
std::wstring Trim(const std::wstring& text);
std::wstring TrimLeft(const std::wstring& text);
std::wstring TrimRight(const std::wstring& text);
// Trimming of any of the given characters.
std::wstring TrimChars(const std::wstring& text, const std::wstring& chars);

// Replaces every occurrence of from (not empty) by to; returns the number of replacements.
size_t ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// Conversions. Invalid input sequences become U+FFFD (UTF-8) or the code page's default
// character; an empty input gives an empty output.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// From a byte range (embedded nulls kept).
std::wstring Utf8ToWideN(const char* data, size_t bytes);
std::wstring AnsiToWide(const std::string& text, UINT codePage = CP_ACP);
std::wstring AnsiToWideN(const char* data, size_t bytes, UINT codePage = CP_ACP);
std::string WideToAnsi(const std::wstring& text, UINT codePage = CP_ACP);

// Copies text into a fixed wide buffer of capacity characters (terminator included).
// False, and the buffer left alone, when the text and its terminator do not fit.
bool CopyToBuffer(const std::wstring& text, wchar_t* buffer, size_t capacity);
