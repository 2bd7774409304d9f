// Scratch folders of the test suites: removing a folder tree a test made, and a scratch
// application-data folder the program is pointed at instead of the user's own.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Handle.h"

namespace qpxtest {

// Deletes the folder and everything below it (read-only entries included); what cannot be
// deleted (a file still open) stays.
inline void RemoveFolderTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = path + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolderTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find.Get(), &data));
    }
    find.Reset();
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

// The scratch application-data folder of the running test (empty while none is set).
inline std::wstring& ScratchAppDataFolder() {
    static std::wstring folder;
    return folder;
}

// An application-data folder source (core/SysHelpers.h) handing out the scratch folder;
// false while none is set.
inline bool ScratchAppDataSource(std::wstring& out) {
    out = ScratchAppDataFolder();
    return !out.empty();
}

}  // namespace qpxtest
