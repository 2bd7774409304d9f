// Scratch files of the file-reference and start-up suites: test-unique names and empty
// fixture files (folders are removed with tests/support/ScratchFolder.h).
#pragma once

#include <windows.h>

#include <string>

namespace scratch {

// The stem followed by this process's id, so that parallel suites never share a name.
inline std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(GetCurrentProcessId()); }

inline bool MakeFile(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

}  // namespace scratch
