// Scratch surroundings for the core suites: a test-unique product key (both hives) and a
// test-unique application-data folder, removed again when the fixture ends, so the prefix's
// real settings, lists and caches are never touched.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/File.h"
#include "framework/RegView.h"

namespace coretest {

// A profile file as the language files are stored: UTF-16LE with a byte-order mark.
inline bool WriteUtf16Ini(const std::wstring& path, const std::wstring& body) {
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (wchar_t c : body) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return WriteWholeFile(path, bytes);
}

// Writes one value, creating the key; false when either step fails.
inline bool SetRegValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                        DWORD size) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}
inline bool SetRegDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value) {
    return SetRegValue(root, path, name, REG_DWORD, &value, sizeof(value));
}
inline bool SetRegString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    return SetRegValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

inline std::wstring UniqueName(const wchar_t* prefix) {
    static LONG counter = 0;
    return std::wstring(prefix) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(InterlockedIncrement(&counter));
}

inline std::wstring& ScratchAppData() {
    static std::wstring folder;
    return folder;
}

inline bool ScratchAppDataSource(std::wstring& out) {
    out = ScratchAppData();
    return !out.empty();
}

inline void DeleteFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteFolderTree(path);
            else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

// Points the product key paths at "Software\<unique>\Quenmark Pro[\Version 6.1]" and the
// data folder at a fresh folder under %TEMP%; restores both and deletes what was made.
class ScratchEnvironment {
public:
    ScratchEnvironment() {
        m_root = L"Software\\" + UniqueName(L"QpxCoreTest");
        SetProductKeyPaths(m_root + L"\\Quenmark Pro", m_root + L"\\Quenmark Pro\\Version 6.1");
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_appData = std::wstring(temp) + UniqueName(L"qpxcore");
        CreateDirectoryW(m_appData.c_str(), nullptr);
        ScratchAppData() = m_appData;
        m_previousSource = SetAppDataFolderSource(&ScratchAppDataSource);
    }
    ~ScratchEnvironment() {
        DeleteRegTree(HKEY_CURRENT_USER, m_root.c_str(), 0);
        DeleteRegTree(HKEY_LOCAL_MACHINE, m_root.c_str(), 0);
        SetProductKeyPaths(kDefaultProductParentKey, kDefaultProductKey);
        SetAppDataFolderSource(m_previousSource);
        DeleteFolderTree(m_appData);
        ScratchAppData().clear();
    }
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

    const std::wstring& Root() const { return m_root; }
    const std::wstring& AppData() const { return m_appData; }
    std::wstring DataFolder() const {
        std::wstring f;
        GetUserDataFolder(f);
        return f;
    }

private:
    std::wstring m_root;
    std::wstring m_appData;
    AppDataFolderSource m_previousSource = nullptr;
};

}  // namespace coretest
