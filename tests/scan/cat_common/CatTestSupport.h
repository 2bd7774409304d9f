// What the category suites share: registry fixtures at the real paths under test-unique
// names (removed again in TearDown, in both views), a stop event, a scratch data folder and
// language file, and the findings of a category reduced to comparable rows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "scan/Category.h"
#include "scan/FileReference.h"
#include "scan/ScanSeams.h"
#include "tests/support/ScratchRegistry.h"

namespace cattest {

// Texts of the language file the suites point the application's table at.
inline const wchar_t* kMissingSharedText = L"Missing shared file %s";
inline const wchar_t* kIncompleteText = L"Incomplete entry:";
inline const wchar_t* kMissingFileText = L"Missing file:";

// A folder that does not exist; every file named below it is missing.
inline const std::wstring kGone = L"C:\\QpxZqGone6";

// One finding as the tests compare it.
struct Row {
    int type;
    std::wstring key;
    std::wstring valueName;
    std::wstring valueData;
    int b32Bit;
    std::vector<std::wstring> details;
    bool operator==(const Row& o) const {
        return std::tie(type, key, valueName, valueData, b32Bit, details) ==
               std::tie(o.type, o.key, o.valueName, o.valueData, o.b32Bit, o.details);
    }
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
    os << "{" << r.type << ", " << WideToUtf8(r.key) << ", [" << WideToUtf8(r.valueName) << "], ["
       << WideToUtf8(r.valueData) << "], 32bit=" << r.b32Bit << ", details:";
    for (const auto& d : r.details) os << " [" << WideToUtf8(d) << "]";
    return os << "}";
}

// The findings whose key contains marker (ignoring case), in the category's order.
inline std::vector<Row> RowsWith(const CCategory& category, const std::wstring& marker) {
    std::vector<Row> rows;
    for (const auto& p : category.m_arrProblems) {
        if (FindNoCase(p->m_strKey, marker) == std::wstring::npos &&
            FindNoCase(p->m_strValueName, marker) == std::wstring::npos)
            continue;
        rows.push_back({p->m_nEntryType, p->m_strKey, p->m_strValueName, p->m_strValueData, p->m_b32Bit,
                        p->m_arrDetails});
    }
    return rows;
}

inline std::wstring FirstDetail(const Row& r) { return r.details.empty() ? std::wstring() : r.details[0]; }

// Every category sorts its findings by their first detail at the end; rows with equal
// details keep the order the sort leaves, so those are compared as a set.
inline void SortRows(std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        int c = CompareNoCase(FirstDetail(a), FirstDetail(b));
        if (c != 0) return c < 0;
        return std::tie(a.b32Bit, a.key, a.valueName, a.valueData, a.type) <
               std::tie(b.b32Bit, b.key, b.valueName, b.valueData, b.type);
    });
}
inline void ExpectFindings(std::vector<Row> expected, const std::vector<Row>& actual) {
    for (size_t i = 1; i < actual.size(); ++i)
        EXPECT_LE(CompareNoCase(FirstDetail(actual[i - 1]), FirstDetail(actual[i])), 0) << "not sorted at " << i;
    std::vector<Row> sorted = actual;
    SortRows(sorted);
    SortRows(expected);
    EXPECT_EQ(expected, sorted);
}

// For walks that do not sort: the same rows in any order.
inline void ExpectSameRows(std::vector<Row> expected, std::vector<Row> actual) {
    SortRows(expected);
    SortRows(actual);
    EXPECT_EQ(expected, actual);
}

// Whether a key can be seen through a view (the 32-bit and 64-bit views share some keys).
inline bool KeyVisible(HKEY root, const std::wstring& path, REGSAM view) {
    UniqueHKey key;
    return OpenRegKey(root, path.c_str(), KEY_READ | view, key) == ERROR_SUCCESS;
}

// The view bits of the passes of a category, in the order the category makes them.
inline std::vector<REGSAM> Views32Then64() {
    if (IsWow64()) return {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    return {0};
}
inline std::vector<REGSAM> Views64Then32() {
    if (IsWow64()) return {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    return {0};
}
inline int FlagOf(REGSAM view) { return (view & KEY_WOW64_32KEY) ? 1 : 0; }

inline bool ScratchDataFolder(std::wstring& out) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    out = std::wstring(temp) + L"qpx_cat1_data";
    CreateDirectoryW(out.c_str(), nullptr);
    return true;
}

// Runs body on a thread whose stack is only stackBytes (reserved), with file-system
// redirection off as on the scan worker; true when the thread ended normally.
inline DWORD WINAPI RunBodyThread(void* p) {
    FsRedirectionOff fsOff;
    (*static_cast<std::function<void()>*>(p))();
    return 0;
}
inline bool RunOnSmallStack(std::function<void()> body, SIZE_T stackBytes = 256 * 1024) {
    HANDLE thread = CreateThread(nullptr, stackBytes, &RunBodyThread, &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return false;
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code == 0;
}

// Windows File Protection as a test sees it: files whose path holds "QpxZqSfc" are protected.
inline bool ProtectsQpxZqSfc(const std::wstring& path) { return FindNoCase(path, L"QpxZqSfc") != std::wstring::npos; }
class ScopedSfcProtection {
public:
    ScopedSfcProtection() : m_calls(WithSfc()) {}

private:
    static FileReferenceSystemCalls WithSfc() {
        FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
        calls.IsFileProtected = &ProtectsQpxZqSfc;
        return calls;
    }
    ScopedFileReferenceSystemCalls m_calls;
};

// Environment of every suite: the log and data files in a scratch folder, a language file
// with the texts above, the real system calls, and the default settings the scans read.
class CategoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SetAppDataFolderSource(&ScratchDataFolder);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // One file per process: the suites run at the same time in one prefix.
        m_langFile = std::wstring(temp) + FormatString(L"qpx_cat1_lang_%lu.ini", GetCurrentProcessId());
        WritePrivateProfileStringW(kLangSection, L"IDS_MISSING_SHARED_FILE", kMissingSharedText, m_langFile.c_str());
        WritePrivateProfileStringW(kLangSection, L"IDS_INCOMPLETE_ENTRY", kIncompleteText, m_langFile.c_str());
        WritePrivateProfileStringW(kLangSection, L"IDS_ENG_MISSING_FILE", kMissingFileText, m_langFile.c_str());
        GetApp().m_LanguageTable.SetFile(false, m_langFile);
        SetChkSkipEmptyKeys = 1;
        SetChkREmovableMedia = 1;
    }
    void TearDown() override { DeleteFileW(m_langFile.c_str()); }

private:
    std::wstring m_langFile;
};

// Registry keys a test made; each is deleted in every view in TearDown, also after a
// failure.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ClearFileReferenceCache();
        // The scan worker sees the native file system; so do the tests.
        m_fsOff = std::make_unique<FsRedirectionOff>();
    }
    void TearDown() override {
        for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) {
            UniqueHKey key;
            if (OpenRegKey(it->root, it->path.c_str(), KEY_SET_VALUE | it->view, key) == ERROR_SUCCESS)
                RegDeleteValueW(key.Get(), it->name.c_str());
        }
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) qpxtest::DeleteKeyInEveryView(it->root, it->path);
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) DeleteFileW(it->c_str());
        if (m_stop) CloseHandle(m_stop);
        m_fsOff.reset();
    }

    // Creates root\path in the view and remembers the given top key for removal.
    HKEY Make(HKEY root, const std::wstring& path, REGSAM view = 0, const std::wstring& removeAt = std::wstring()) {
        Remember(root, removeAt.empty() ? path : removeAt);
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                                 &key, nullptr))
            << WideToUtf8(path);
        return key;
    }
    void Remember(HKEY root, const std::wstring& path) {
        for (const auto& m : m_made)
            if (m.root == root && EqualsNoCase(m.path, path)) return;
        m_made.push_back({root, path});
    }
    // Sets a value (REG_SZ by default; the terminator counted) in root\path of the view.
    void SetText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                 REGSAM view = 0, DWORD type = REG_SZ, const std::wstring& removeAt = std::wstring()) {
        HKEY key = Make(root, path, view, removeAt);
        if (!key) return;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
        RegCloseKey(key);
    }
    // Sets a value in a key of the system (a key the test does not own): the value is
    // removed in TearDown, and the key too when the test had to create it.
    void SetValueIn(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                    const std::vector<BYTE>& bytes, REGSAM view = 0) {
        if (!KeyVisible(root, path, view)) Remember(root, path);
        m_values.push_back({root, path, name, view});
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                                 &key, nullptr));
        // The system adds a terminator to text whose next character in memory is one; a
        // character follows, so the value holds exactly these bytes.
        std::vector<BYTE> padded = bytes;
        padded.push_back(0x41);
        padded.push_back(0x00);
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, bytes.empty() ? nullptr : padded.data(),
                                                static_cast<DWORD>(bytes.size())));
        RegCloseKey(key);
    }
    void SetTextIn(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                   REGSAM view = 0, DWORD type = REG_SZ) {
        SetValueIn(root, path, name, type, TextBytes(text), view);
    }
    static std::vector<BYTE> TextBytes(const std::wstring& text) {
        const BYTE* b = reinterpret_cast<const BYTE*>(text.c_str());
        return std::vector<BYTE>(b, b + (text.size() + 1) * sizeof(wchar_t));
    }
    // Sets a value of exactly these bytes.
    void SetRaw(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                const std::vector<BYTE>& bytes, REGSAM view = 0, const std::wstring& removeAt = std::wstring()) {
        HKEY key = Make(root, path, view, removeAt);
        if (!key) return;
        // The system adds a terminator to text whose next character in memory is one; a
        // character follows, so the value holds exactly these bytes.
        std::vector<BYTE> padded = bytes;
        padded.push_back(0x41);
        padded.push_back(0x00);
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, bytes.empty() ? nullptr : padded.data(),
                                                static_cast<DWORD>(bytes.size())));
        RegCloseKey(key);
    }
    void SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD v, REGSAM view = 0,
                  const std::wstring& removeAt = std::wstring()) {
        SetRaw(root, path, name, REG_DWORD, std::vector<BYTE>(reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4),
               view, removeAt);
    }
    // A chain of depth keys named "d" below root\base (removed with base), the last holding
    // the value Bottom naming a missing file; returns the path of the last key.
    std::wstring MakeDeepTree(HKEY root, const std::wstring& base, int depth) {
        std::wstring path = base;
        HKEY key = Make(root, base);
        for (int i = 0; key && i < depth; ++i) {
            HKEY child = nullptr;
            EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key, L"d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr));
            RegCloseKey(key);
            key = child;
            path += L"\\d";
        }
        if (!key) return path;
        const std::wstring gone = kGone + L"\\deep.dll";
        RegSetValueExW(key, L"Bottom", 0, REG_SZ, reinterpret_cast<const BYTE*>(gone.c_str()),
                       static_cast<DWORD>((gone.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return path;
    }
    // An existing file made for the test (removed in TearDown).
    std::wstring MakeFile(const std::wstring& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, h) << WideToUtf8(path);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        m_files.push_back(path);
        return path;
    }
    static std::wstring TempFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::wstring t(temp);
        if (!t.empty() && t.back() == L'\\') t.pop_back();
        return t;
    }

    void Bind(CCategory& c) { c.SetContext(&m_stop, nullptr); }

    // Runs scan on a thread and sets the stop event as soon as the category has found
    // something; the scan must then end with 2 long before its fixture is used up.
    template <class Fn>
    int ScanStoppingAfterFirstFinding(CCategory& c, Fn scan) {
        int result = 0;
        UniqueHandle worker = StartThread([&] {
            FsRedirectionOff fsOff;
            result = scan();
        });
        EXPECT_TRUE(worker.Valid());
        while (WaitForSingleObject(worker.Get(), 0) == WAIT_TIMEOUT) {
            if (c.GetProblemCount() > 0) {
                SetEvent(m_stop);
                break;
            }
            Sleep(0);
        }
        WaitForThread(worker);
        return result;
    }

    struct Made {
        HKEY root;
        std::wstring path;
    };
    struct MadeValue {
        HKEY root;
        std::wstring path;
        std::wstring name;
        REGSAM view;
    };
    std::vector<Made> m_made;
    std::vector<MadeValue> m_values;
    std::vector<std::wstring> m_files;
    HANDLE m_stop = nullptr;
    std::unique_ptr<FsRedirectionOff> m_fsOff;
};

}  // namespace cattest
