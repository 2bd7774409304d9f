// Scratch surroundings shared by the category suites: test-unique registry keys in one or
// both views (removed again in TearDown, also after a failure), test-unique files and
// folders, a scratch data folder for the log, and helpers to pick a category's findings
// about the fixture out of everything the real prefix holds.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Category.h"
#include "scan/FileReference.h"
#include "scan/ProtectedLists.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScratchRegistry.h"

namespace cattest {

// A name without dashes or dots (it also serves as a file extension and a ProgID).
inline std::wstring UniqueToken(const wchar_t* prefix) {
    std::wstring name = qpxtest::UniqueName(prefix);
    ReplaceAll(name, L"-", L"x");
    return name;
}

// A fresh class id in braces that the protected-key list does not happen to cover (it holds
// fragments such as "-11d2-" that a random id may contain).
inline std::wstring NewGuid() {
    for (;;) {
        GUID g;
        CoCreateGuid(&g);
        wchar_t text[64] = {};
        StringFromGUID2(g, text, 64);
        std::wstring guid = text;
        if (IsKeyAllowed(ToLower(L"hkey_classes_root\\clsid\\" + guid + L"\\inprocserver32"))) return guid;
    }
}

// The views a category walks on this prefix: both on 64-bit Windows, the own view otherwise.
inline std::vector<REGSAM> ScanViews() {
    if (IsWindows64()) return {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    return {0};
}

inline int FlagOfView(REGSAM view) { return view == KEY_WOW64_32KEY ? 1 : 0; }

// Creates keys and values; remembers the top keys it made and deletes them in every view.
class RegFixture {
public:
    ~RegFixture() { Clear(); }

    // root\path (created with its parents) in the view; the value is written when name is
    // given (nullptr: no value; L"": the default value).
    void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& data, REGSAM view,
                   DWORD type = REG_SZ) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                                                 nullptr))
            << "creating " << WideToUtf8(path);
        if (name)
            RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void CreateKey(HKEY root, const std::wstring& path, REGSAM view) { SetString(root, path, nullptr, L"", view); }
    void SetDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value, REGSAM view) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr));
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
    // Marks root\path as made by the test: it is deleted, in both views, when the fixture ends.
    void Own(HKEY root, const std::wstring& path) { m_owned.push_back({root, path}); }
    void Clear() {
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it) qpxtest::DeleteKeyInEveryView(it->root, it->path);
        m_owned.clear();
    }

private:
    struct Owned {
        HKEY root;
        std::wstring path;
    };
    std::vector<Owned> m_owned;
};

inline bool WriteFileText(const std::wstring& path, const char* text = "x") {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(h);
    return true;
}

// A shortcut file at linkPath whose target is target (COM must be initialised).
inline bool MakeShortcut(const std::wstring& linkPath, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool ok = SUCCEEDED(link->SetPath(target.c_str()));
    IPersistFile* file = nullptr;
    if (ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        ok = SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
        file->Release();
    } else {
        ok = false;
    }
    link->Release();
    return ok;
}

// A shortcut whose target existed when it was made and is gone now.
inline bool MakeDanglingShortcut(const std::wstring& linkPath, const std::wstring& target) {
    if (!WriteFileText(target)) return false;
    bool ok = MakeShortcut(linkPath, target);
    DeleteFileW(target.c_str());
    return ok;
}

// The data folder the log of this test process goes to. The log stays open until the
// process ends, so the folder is one per process under the temporary folder and is not
// removed by the fixtures.
inline const std::wstring& ProcessDataFolder() {
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::wstring f = std::wstring(temp) + L"qpxcat2-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(f.c_str(), nullptr);
        return f;
    }();
    return folder;
}

// A scratch folder on the system drive (not under the temporary folder, whose path holds
// protected words on some systems), the process's data folder for the log, and the skip
// settings at known values; everything is put back by the destructor.
class ScratchFiles {
public:
    ScratchFiles() {
        m_root = L"C:\\" + UniqueToken(L"qpxcat");
        CreateDirectoryW(m_root.c_str(), nullptr);
        qpxtest::ScratchAppDataFolder() = ProcessDataFolder();
        m_previousSource = SetAppDataFolderSource(&qpxtest::ScratchAppDataSource);
        m_skipEmpty = SetChkSkipEmptyKeys;
        m_removable = SetChkREmovableMedia;
        ClearFileReferenceCache();
    }
    ~ScratchFiles() {
        SetChkSkipEmptyKeys = m_skipEmpty;
        SetChkREmovableMedia = m_removable;
        SetAppDataFolderSource(m_previousSource);
        qpxtest::RemoveFolderTree(m_root);
        ClearFileReferenceCache();
    }
    const std::wstring& Root() const { return m_root; }
    // A path below the scratch folder that does not exist.
    std::wstring Missing(const std::wstring& name) const { return m_root + L"\\gone\\" + name; }
    // A file below the scratch folder that exists.
    std::wstring Present(const std::wstring& name) const {
        std::wstring path = m_root + L"\\" + name;
        WriteFileText(path);
        return path;
    }
    std::wstring Folder(const std::wstring& relative) const {
        std::wstring path = m_root + L"\\" + relative;
        CreateDirectoryPath(path);
        return path;
    }

private:
    std::wstring m_root;
    AppDataFolderSource m_previousSource = nullptr;
    DWORD m_skipEmpty = 1;
    DWORD m_removable = 1;
};

// A stop event for a category; signalled on request.
class StopEvent {
public:
    StopEvent() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~StopEvent() { CloseHandle(m_event); }
    HANDLE* Get() { return &m_event; }
    void Set() { SetEvent(m_event); }

private:
    HANDLE m_event;
};

// One finding, reduced to what the tests compare.
struct Found {
    int type;
    std::wstring key;
    std::wstring valueName;
    std::wstring data;
    int b32Bit;
    std::vector<std::wstring> details;
};

inline std::string Describe(const Found& f) {
    std::string s = "type " + std::to_string(f.type) + " flag " + std::to_string(f.b32Bit) + " key " + WideToUtf8(f.key) +
                    " value [" + WideToUtf8(f.valueName) + "] data [" + WideToUtf8(f.data) + "] details:";
    for (const auto& d : f.details) s += " [" + WideToUtf8(d) + "]";
    return s;
}

// The category's findings whose key, data or a detail contains token.
inline std::vector<Found> FindingsAbout(const CCategory& category, const std::wstring& token) {
    std::vector<Found> out;
    const std::wstring lowToken = ToLower(token);
    for (const auto& p : category.m_arrProblems) {
        bool about = FindNoCase(p->m_strKey, lowToken) != std::wstring::npos ||
                     FindNoCase(p->m_strValueData, lowToken) != std::wstring::npos ||
                     FindNoCase(p->m_strValueName, lowToken) != std::wstring::npos;
        for (const auto& d : p->m_arrDetails) about = about || FindNoCase(d, lowToken) != std::wstring::npos;
        if (about)
            out.push_back({p->m_nEntryType, p->m_strKey, p->m_strValueName, p->m_strValueData, p->m_b32Bit,
                           p->m_arrDetails});
    }
    return out;
}

// The findings with this key (case ignored), type and flag.
inline std::vector<Found> Matching(const std::vector<Found>& all, int type, const std::wstring& key, int b32Bit) {
    std::vector<Found> out;
    for (const auto& f : all)
        if (f.type == type && f.b32Bit == b32Bit && EqualsNoCase(f.key, key)) out.push_back(f);
    return out;
}

inline std::string DescribeAll(const std::vector<Found>& all) {
    std::string s;
    for (const auto& f : all) s += "\n  " + Describe(f);
    return s;
}

}  // namespace cattest
