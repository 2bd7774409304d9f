// Shared pieces of the repair suites: a scratch data folder, scratch product keys, a
// registry fixture holding every value form, and a snapshot of a key tree to compare.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"

namespace repair_test {

// A fresh application-data folder under the temporary folder and scratch product keys, for
// one test; everything is removed again at the end.
class ScratchEnvironment {
public:
    explicit ScratchEnvironment(const std::wstring& tag) {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_root = FormatString(L"%sqpx_repair_%s_%lu", temp, tag.c_str(), ::GetCurrentProcessId());
        qpxtest::RemoveFolderTree(m_root);
        ::CreateDirectoryW(m_root.c_str(), nullptr);
        qpxtest::ScratchAppDataFolder() = m_root;
        m_previous = SetAppDataFolderSource(&qpxtest::ScratchAppDataSource);
        m_productParent = FormatString(L"Software\\QpxRepairTestProduct_%lu", ::GetCurrentProcessId());
        SetProductKeyPaths(m_productParent, m_productParent + L"\\Version 6.1");
    }
    ~ScratchEnvironment() {
        SetAppDataFolderSource(m_previous);
        qpxtest::RemoveFolderTree(m_root);
        qpxtest::ScratchAppDataFolder().clear();
        qpxtest::DeleteKeyInEveryView(HKEY_CURRENT_USER, m_productParent);
        SetProductKeyPaths(kDefaultProductParentKey, kDefaultProductKey);
    }
    std::wstring PartialBackups() const {
        std::wstring folder;
        GetUserDataFolder(folder);
        return folder + L"\\Partial Backups\\";
    }

private:
    std::wstring m_root;
    std::wstring m_productParent;
    AppDataFolderSource m_previous = nullptr;
};

// ---- Registry snapshots ----

struct ValueSnap {
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct KeySnap {
    std::map<std::wstring, ValueSnap> values;
    std::map<std::wstring, KeySnap> keys;
};

inline bool Snapshot(HKEY root, const std::wstring& path, REGSAM view, KeySnap& out, int depth = 0) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 20);
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = 16384, dataLen = static_cast<DWORD>(data.size()), type = 0;
        if (::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen) != ERROR_SUCCESS) break;
        ValueSnap v;
        v.type = type;
        v.data.assign(data.begin(), data.begin() + dataLen);
        out.values[std::wstring(name.data(), nameLen)] = v;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t sub[300];
        DWORD subLen = 300;
        if (::RegEnumKeyExW(key, i, sub, &subLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (depth < 32) Snapshot(key, sub, view, out.keys[sub], depth + 1);
    }
    ::RegCloseKey(key);
    return true;
}

inline std::wstring Dump(const KeySnap& snap, const std::wstring& indent = L"") {
    std::wstring text;
    for (const auto& v : snap.values) {
        text += indent + L"'" + v.first + L"' " + FormatString(L"%lu:", v.second.type);
        for (BYTE b : v.second.data) text += FormatString(L"%02x", b);
        text += L"\n";
    }
    for (const auto& k : snap.keys) text += indent + L"[" + k.first + L"]\n" + Dump(k.second, indent + L"  ");
    return text;
}

inline std::string DumpKey(HKEY root, const std::wstring& path, REGSAM view) {
    KeySnap snap;
    if (!Snapshot(root, path, view, snap)) return "<missing>";
    return WideToUtf8(Dump(snap));
}

inline bool KeyExists(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

inline void SetRaw(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
}

inline void SetText(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text) {
    SetRaw(key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline HKEY CreateKeyIn(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                                               nullptr));
    return key;
}

// Every value form the export has to carry: each registry type, the default value, a value
// named "@", names with quotes and backslashes, data with line breaks, an embedded NUL, a
// short DWORD, an unknown type, long binary data across the hex wrap, nested and
// empty sub-keys and sub-key names the file format must quote around. (A REG_SZ of odd
// length is exported as hex(1) too, see the formatter table, but Wine's editor pads such
// data on import, so it is left out of the trees the editor has to give back.)
inline void BuildEveryValueFixture(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = CreateKeyIn(root, path, view);
    ASSERT_NE(nullptr, key);
    SetText(key, L"", REG_SZ, L"default text");
    SetText(key, L"@", REG_SZ, L"named at");
    SetText(key, L"plain", REG_SZ, L"C:\\Program Files\\x.exe");
    SetText(key, L"quote\"and\\back", REG_SZ, L"say \"hi\" \\ there");
    SetText(key, L"lines", REG_SZ, L"first\r\nsecond\n[HKEY_LOCAL_MACHINE\\Injected]");
    SetText(key, L"expand", REG_EXPAND_SZ, L"%SystemRoot%\\system32");
    SetText(key, L"emptysz", REG_SZ, L"");
    const wchar_t multi[] = L"one\0two\0\0";
    SetRaw(key, L"multi", REG_MULTI_SZ, multi, sizeof multi);
    const wchar_t embedded[] = L"ab\0cd";
    SetRaw(key, L"embedded nul", REG_SZ, embedded, sizeof embedded);
    SetRaw(key, L"no terminator", REG_SZ, L"xyz", 6);
    DWORD dw = 0x12345678;
    SetRaw(key, L"dword", REG_DWORD, &dw, 4);
    SetRaw(key, L"short dword", REG_DWORD, &dw, 2);
    unsigned long long qw = 0x0102030405060708ull;
    SetRaw(key, L"qword", REG_QWORD, &qw, 8);
    std::vector<BYTE> bin(300);
    for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<BYTE>(i * 7);
    SetRaw(key, L"binary", REG_BINARY, bin.data(), static_cast<DWORD>(bin.size()));
    SetRaw(key, L"empty binary", REG_BINARY, nullptr, 0);
    SetRaw(key, L"none", REG_NONE, "\x01\x02\x03", 3);
    SetRaw(key, L"big type", 0x1234, "\xAA\xBB", 2);
    ::RegCloseKey(key);

    HKEY sub = CreateKeyIn(root, path + L"\\Sub One", view);
    SetText(sub, L"inner", REG_SZ, L"inner value");
    ::RegCloseKey(sub);
    HKEY deep = CreateKeyIn(root, path + L"\\Sub One\\Deeper\\Deepest", view);
    SetRaw(deep, L"deep dword", REG_DWORD, &dw, 4);
    ::RegCloseKey(deep);
    HKEY odd = CreateKeyIn(root, path + L"\\Name \"quoted\" [br] @", view);
    SetText(odd, L"", REG_SZ, L"odd name default");
    ::RegCloseKey(odd);
    ::RegCloseKey(CreateKeyIn(root, path + L"\\Empty", view));
}

// The registry views a test runs in: both on 64-bit Windows, the only one elsewhere.
struct ViewCase {
    bool view64;
    const char* name;
};
inline std::vector<ViewCase> TestViews() {
    if (IsWindows64()) return {{false, "view32"}, {true, "view64"}};
    return {{false, "single"}};
}
inline REGSAM ViewSam(bool view64) { return IsWindows64() ? (view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY) : 0; }

// A test-unique key below HKEY_LOCAL_MACHINE\Software (redirected between the views) that
// is removed in both views at the end.
class ScratchKey : public qpxtest::ScratchRegistryKey {
public:
    explicit ScratchKey(const std::wstring& tag)
        : ScratchRegistryKey(HKEY_LOCAL_MACHINE,
                             FormatString(L"Software\\QpxRepairTest_%s_%lu", tag.c_str(), ::GetCurrentProcessId())) {}
};

}  // namespace repair_test
