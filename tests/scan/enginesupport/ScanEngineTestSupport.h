// What the engine suites share: a registry fixture under a test-unique key (removed again
// in TearDown), a scratch data folder (so the log and the results file land in it), the log
// read back, and a category of the tests' own whose scan is a function.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/File.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Category.h"
#include "scan/ScanSeams.h"
#include "tests/support/ScratchRegistry.h"

namespace scantest {

// A unique scratch folder used as the per-user application-data folder for the whole test
// executable, so the log and results files of the tests never touch the user's own.
inline const std::wstring& ScratchAppData() {
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::wstring f = std::wstring(temp) + L"qpx_scan_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                         std::to_wstring(GetTickCount());
        CreateDirectoryW(f.c_str(), nullptr);
        return f;
    }();
    return folder;
}

inline bool ScratchAppDataSource(std::wstring& out) {
    out = ScratchAppData();
    return true;
}

// Points the data folder at the scratch folder; call before anything writes the log.
inline std::wstring UseScratchDataFolder() {
    SetAppDataFolderSource(&ScratchAppDataSource);
    std::wstring folder;
    GetUserDataFolder(folder);
    return folder;
}

// Everything the process's log holds so far.
inline std::wstring ReadLogText() {
    std::wstring folder;
    if (!GetUserDataFolder(folder)) return std::wstring();
    std::wstring all;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\log_*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return all;
    do {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(folder + L"\\" + data.cFileName, bytes)) {
            all.append(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return all;
}

// Counts how often text occurs in the log written after mark (the log's length earlier).
inline size_t CountInLogSince(size_t mark, const std::wstring& text) {
    const std::wstring log = ReadLogText();
    size_t n = 0;
    for (size_t at = log.find(text, mark); at != std::wstring::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

// A category of the tests' own.
class TestCategory : public CCategory {
public:
    std::function<int(TestCategory&)> onScan;
    int scans = 0;

    int Scan() override {
        ++scans;
        return onScan ? onScan(*this) : kScanFinished;
    }
    int GetItemCount() override { return 1; }
};

// A key under HKEY_CURRENT_USER\Software with a name no other run shares; the tree is deleted
// in TearDown, also when the test failed.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_key = std::make_unique<qpxtest::ScratchRegistryKey>(
            HKEY_CURRENT_USER, L"Software\\" + qpxtest::UniqueName(L"QpxScanEngineCase"));
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, m_key->Path().c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    void TearDown() override { m_key.reset(); }

    // The test key's path below the root, joined with sub.
    std::wstring Path(const std::wstring& sub = std::wstring()) const {
        return sub.empty() ? m_key->Path() : m_key->Path() + L"\\" + sub;
    }
    // Its full text as the problems carry it.
    std::wstring FullKey(const std::wstring& sub = std::wstring()) const { return L"HKEY_CURRENT_USER\\" + Path(sub); }

    void CreateKey(const std::wstring& sub) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    void SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& text) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }

    std::unique_ptr<qpxtest::ScratchRegistryKey> m_key;
};

// The gate's system answers for a test: administrator or not, nothing protected by Windows.
inline bool AnswerAdmin() { return true; }
inline bool AnswerNotAdmin() { return false; }
inline bool NothingProtected(HKEY, const std::wstring&, REGSAM) { return false; }
inline ScanSystemCalls TestSystem(bool admin) {
    return ScanSystemCalls{admin ? &AnswerAdmin : &AnswerNotAdmin, &NothingProtected};
}

}  // namespace scantest

namespace scantest {
inline bool FileExistsForTest(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace scantest
