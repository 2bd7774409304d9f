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
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"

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

// Points the product key paths at "Software\<unique>\Quenmark Pro[\Version 6.1]" and the
// data folder at a fresh folder under %TEMP%; restores both and deletes what was made.
class ScratchEnvironment {
public:
    ScratchEnvironment() {
        m_root = L"Software\\" + qpxtest::UniqueName(L"QpxCoreTest");
        SetProductKeyPaths(m_root + L"\\Quenmark Pro", m_root + L"\\Quenmark Pro\\Version 6.1");
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_appData = std::wstring(temp) + qpxtest::UniqueName(L"qpxcore");
        CreateDirectoryW(m_appData.c_str(), nullptr);
        qpxtest::ScratchAppDataFolder() = m_appData;
        m_previousSource = SetAppDataFolderSource(&qpxtest::ScratchAppDataSource);
    }
    ~ScratchEnvironment() {
        qpxtest::DeleteKeyInEveryView(HKEY_CURRENT_USER, m_root);
        qpxtest::DeleteKeyInEveryView(HKEY_LOCAL_MACHINE, m_root);
        SetProductKeyPaths(kDefaultProductParentKey, kDefaultProductKey);
        SetAppDataFolderSource(m_previousSource);
        qpxtest::RemoveFolderTree(m_appData);
        qpxtest::ScratchAppDataFolder().clear();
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
