// File helpers shared by the log suites.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/File.h"

// The file as UTF-16LE text, or "<missing>".
inline std::wstring ReadUtf16(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return L"<missing>";
    std::wstring s(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

inline void WriteUtf16(const std::wstring& path, const std::wstring& text) {
    ASSERT_TRUE(WriteWholeFile(path, text.data(), text.size() * 2));
}

// Sets the last-write time to now minus the given days (and one tick, so that "0 days"
// still sorts before a file written during the test).
inline void SetWriteTime(const std::wstring& path, int daysAgo) {
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= static_cast<ULONGLONG>(daysAgo) * 864000000000ull + 1;
    FILETIME ft{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}
