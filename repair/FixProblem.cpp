#include "repair/FixProblem.h"

#include <windows.h>
#include <shlwapi.h>
#include <urlhist.h>

#include <vector>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "core/Log.h"
#include "core/RegistryKey.h"
#include "core/SafeFormat.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "repair/Backup.h"
#include "scan/Category.h"
#include "scan/RepairServices.h"
#include "scan/ScanManager.h"
#include "scan/categories/CategorySoftware.h"

namespace {

// {3C374A40-BAE4-11CF-BF7D-00AA006946EE} and {AFA0DC11-C313-11D0-831A-00C04FD5AE38}.
const CLSID kClsidUrlHistory = {0x3c374a40, 0xbae4, 0x11cf, {0xbf, 0x7d, 0x00, 0xaa, 0x00, 0x69, 0x46, 0xee}};
const IID kIidUrlHistoryStg2 = {0xafa0dc11, 0xc313, 0x11d0, {0x83, 0x1a, 0x00, 0xc0, 0x4f, 0xd5, 0xae, 0x38}};

constexpr DWORD kWaitPerProblemMs = 10;
constexpr DWORD kMruListChars = 260;
constexpr const wchar_t* kMruListValue = L"MRUList";
constexpr const wchar_t* kFileExtsPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr const wchar_t* kValueRegErrsFixedLast = L"RegErrsFixedLast";

// Root name and path below it; false without a backslash.
bool SplitRootKey(const std::wstring& full, int& root, std::wstring& path) {
    size_t at = full.find(L'\\');
    // A root with nothing below it would make the repair take the whole hive.
    if (at == std::wstring::npos || at + 1 >= full.size()) return false;
    root = RootNameToIndex(full.substr(0, at));
    path = full.substr(at + 1);
    return true;
}

std::wstring ParentOf(const std::wstring& path) {
    size_t at = path.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

bool IsOneOf(int type, std::initializer_list<int> types) {
    for (int t : types) {
        if (t == type) return true;
    }
    return false;
}

// One problem's repair context: root, path, view and the holder of the session.
struct RepairTarget {
    BackupHolder* holder = nullptr;
    bool view64 = false;
    REGSAM access = 0;  // keys opened here: read, set value, create sub-key and the view
};

RepairTarget TargetOf(CCategory& category, const CProblem& problem) {
    RepairTarget t;
    t.holder = problem.m_pBackupHolder ? problem.m_pBackupHolder : category.m_pBackupHolder;
    t.view64 = IsWindows64() && problem.m_b32Bit == 0;
    t.access = kScanWriteAccess | RegViewFlag(problem.m_b32Bit != 0);
    return t;
}

// After a key went, its parent goes too when nothing is left below it; through the backed-up
// delete, so that undo brings the parent back as well.
void CleanUpParent(const RepairTarget& t, int root, const std::wstring& deletedPath, bool exportedFlag) {
    std::wstring parent = ParentOf(deletedPath);
    if (parent.empty()) return;
    bool empty = false;
    {
        UniqueHKey key;
        if (OpenRegKey(RootIndexToHkey(root), parent.c_str(), t.access, key) != ERROR_SUCCESS) return;
        std::vector<std::wstring> names;
        empty = !CCategory::ListSubKeys(key.Get(), names);
    }
    if (empty) AddDeleteKeyOperation(t.holder, root, parent, exportedFlag, t.view64);
}

bool DeleteKeyOrAlternate(const RepairTarget& t, const CProblem& problem, bool exportedFlag, bool alternateFirst,
                          int& root, std::wstring& path) {
    const std::wstring& full = alternateFirst && !problem.m_strAltKey.empty() ? problem.m_strAltKey : problem.m_strKey;
    if (!SplitRootKey(full, root, path)) return false;
    return AddDeleteKeyOperation(t.holder, root, path, exportedFlag, t.view64);
}

// Type 26: the shell's file-extension key of the history lists.
bool FixHistoryExtensionKey(const RepairTarget& t, const CProblem& problem) {
    int root = -1;
    std::wstring toDelete;
    if (!SplitRootKey(problem.m_strAltKey, root, toDelete)) return false;
    const std::wstring altPath = toDelete;
    UniqueHKey key;
    if (OpenRegKey(RootIndexToHkey(root), altPath.c_str(), kRegKeyDefaultAccess, key) != ERROR_SUCCESS) {
        int keyRoot = -1;
        std::wstring keyPath;
        if (!SplitRootKey(problem.m_strKey, keyRoot, keyPath) || EqualsNoCase(keyPath, kFileExtsPath)) {
            GetApp().AddToExcludeList(altPath);
        } else {
            toDelete = keyPath;  // the root stays the alternate key's
        }
    }
    key.Reset();
    if (!AddDeleteKeyOperation(t.holder, root, toDelete, false, t.view64)) return false;
    CleanUpParent(t, root, toDelete, false);
    return true;
}

// Reads a string value into a bounded buffer; empty when it is missing or of another type.
std::wstring ReadMruList(HKEY key) {
    wchar_t buffer[kMruListChars] = {};
    DWORD type = 0;
    DWORD size = (kMruListChars - 1) * sizeof(wchar_t);
    if (::RegQueryValueExW(key, kMruListValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    buffer[size / sizeof(wchar_t) < kMruListChars ? size / sizeof(wchar_t) : kMruListChars - 1] = L'\0';
    return buffer;
}

// Type 27: an open/save history entry and its order list.
bool FixHistoryEntry(const RepairTarget& t, const CProblem& problem) {
    int root = -1;
    std::wstring path;
    if (!SplitRootKey(problem.m_strKey, root, path)) return false;
    if (!AddDeleteValueOperation(t.holder, root, path, problem.m_strValueName, t.view64)) return false;
    std::wstring mru;
    {
        UniqueHKey key;
        if (OpenRegKey(RootIndexToHkey(root), path.c_str(), t.access, key) != ERROR_SUCCESS) return false;
        mru = ReadMruList(key.Get());
    }
    // The order list holds one letter per entry: only a one-letter entry has a place in it.
    if (problem.m_strValueName.size() == 1) {
        size_t at = mru.find(problem.m_strValueName);
        if (at != std::wstring::npos) {
            mru.erase(at, 1);
            AddSetValueOperation(t.holder, root, path, kMruListValue, mru, t.view64);
        }
    }
    return true;
}

bool RecycleShortcut(const CProblem& problem) {
    const std::wstring file = problem.GetDetail(1);
    if (file.empty() || !::PathFileExistsW(file.c_str())) return false;
    return DeleteToRecycleBin(file);
}

void ShowStatus(HWND status, const std::wstring& text) {
    if (!status || !::IsWindow(status)) return;
    ::ShowWindow(status, SW_SHOW);
    ::SetWindowTextW(status, text.c_str());
    ::InvalidateRect(status, nullptr, TRUE);
}

std::wstring ProcessedText(int attempted, int selected) {
    return SafeFormat(GetLangString(L"IDS_ERRORS_PROCESSED", L"RESOURCESTRING"), {attempted, selected});
}

void WriteFixedLast() {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(kRegKeyDefaultAccess);
    if (key.Open(HKEY_CURRENT_USER, GetProductKeyPath(), true)) key.WriteDword(kValueRegErrsFixedLast, &RegErrsFixedLast);
}

}  // namespace

void ToFileUrl(std::wstring& text) {
    if (text.empty()) return;
    ReplaceAll(text, L" ", L"%20");
    ReplaceAll(text, L"\\", L"/");
    text = L"file:///" + text;
    ReplaceAll(text, L"[", L"%5B");
    ReplaceAll(text, L"]", L"%5D");
}

bool DeleteUrlFromHistory(const std::wstring& url) {
    IUrlHistoryStg2* history = nullptr;
    if (FAILED(::CoCreateInstance(kClsidUrlHistory, nullptr, CLSCTX_INPROC_SERVER, kIidUrlHistoryStg2,
                                  reinterpret_cast<void**>(&history))) ||
        !history)
        return false;
    HRESULT hr = history->DeleteUrl(url.c_str(), 0);
    history->Release();
    return SUCCEEDED(hr);
}

bool FixOneProblem(CCategory& category, CProblem& problem) {
    int root = -1;
    std::wstring path;
    if (!SplitRootKey(problem.m_strKey, root, path) && problem.m_nEntryType != kProblemTypeShortcut &&
        problem.m_nEntryType != kProblemTypeStartMenuShortcut && problem.m_nEntryType != kProblemTypeHistoryLast)
        return false;
    const RepairTarget t = TargetOf(category, problem);
    const int type = problem.m_nEntryType;

    if (IsOneOf(type, {1, 4, 5, 8, 9, 10, 18, 20, 35, 38}))
        return DeleteKeyOrAlternate(t, problem, false, true, root, path);
    if (IsOneOf(type, {0, 7, 19, 21})) {
        if (!DeleteKeyOrAlternate(t, problem, true, true, root, path)) return false;
        CleanUpParent(t, root, path, true);
        return true;
    }
    // The installer's Folders key holds the folders of every installed program: a finding
    // there names one folder, and only that value goes.
    if (type == kProblemTypeSoftwareUninstall && IsInstallerFolderProblem(problem))
        return AddDeleteValueOperation(t.holder, root, path, problem.m_strValueName, t.view64);
    if (IsOneOf(type, {3, 6, 11, 12, 13, 15, 17, 22, 36, 39}))
        return DeleteKeyOrAlternate(t, problem, true, false, root, path);
    if (IsOneOf(type, {14, 16})) return DeleteKeyOrAlternate(t, problem, false, false, root, path);
    if (IsOneOf(type, {2, 23, 24, 25, 28, 29, 30, 31, 33, 41, 42, 43}))
        return AddDeleteValueOperation(t.holder, root, path, problem.m_strValueName, t.view64);
    switch (type) {
        case 26:
            return FixHistoryExtensionKey(t, problem);
        case 27:
            return FixHistoryEntry(t, problem);
        case 37:
            return AddSetValueOperation(t.holder, root, path, problem.m_strValueName, std::wstring(), t.view64);
        case kProblemTypeShortcut:
        case kProblemTypeStartMenuShortcut:
            return RecycleShortcut(problem);
        case kProblemTypeHistoryLast: {
            std::wstring url = problem.GetDetail(1);
            ToFileUrl(url);
            return !url.empty() && DeleteUrlFromHistory(url);
        }
        default:
            return false;
    }
}

int FixCategoryProblems(CCategory& category) {
    CScanManager* engine = category.GetScanManager();
    const HWND status = engine ? engine->m_pStatusText.load() : nullptr;
    const int selected = category.CountChecked();
    if (selected == 0) {
        if (status && ::IsWindow(status)) ::ShowWindow(status, SW_HIDE);
        return kScanFinished;
    }
    ShowStatus(status, ProcessedText(0, selected));

    int attempted = 0;
    int repaired = 0;
    for (int i = 0; i < static_cast<int>(category.m_arrProblems.size()); ++i) {
        ::Sleep(kWaitPerProblemMs);
        if (category.IsStopped()) {
            RegErrsFixedTillDate += repaired;
            WriteFixedLast();
            SaveLastScanResults(engine ? engine->GetTotalProblemCount() : category.GetProblemCount());
            return kScanStopped;
        }
        CProblem* problem = category.m_arrProblems[i].get();
        if (!problem || !problem->m_bChecked) continue;
        ++attempted;
        ShowStatus(status, ProcessedText(attempted, selected));
        WriteLog(FormatString(L"Attempting to fix Entry:\r\n EntryType:%d\r\n Key:%s\r\n ValueName:%s \r\n ValueData:%s "
                              L"\r\n AlternateKey:%s \r\n 32BitEntry:%d",
                              problem->m_nEntryType, problem->m_strKey.c_str(), problem->m_strValueName.c_str(),
                              problem->m_strValueData.c_str(), problem->m_strAltKey.c_str(), problem->m_b32Bit));
        if (FixOneProblem(category, *problem)) {
            WriteLog(L"Successfully Fixed the Above Entry");
            ++repaired;
            category.RemoveRepairedProblem(i);
            --i;
        } else {
            WriteLog(L"The Above Entry Could not be Fixed!");
        }
    }
    RegErrsFixedTillDate += repaired;
    RegErrsFixedLast += repaired;
    WriteFixedLast();
    return kScanFinished;
}

void InstallRepairServices() {
    RepairServices services;
    services.FixProblems = &FixCategoryProblems;
    services.FixProblem = &FixOneProblem;
    SetRepairServices(services);
}
