#include "scan/Category.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wchar.h>

#include <algorithm>
#include <utility>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "core/Log.h"
#include "core/RegistryKey.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/DuplicateKey.h"
#include "scan/KeyPath.h"
#include "scan/ProtectedLists.h"
#include "scan/RepairServices.h"
#include "scan/ScanManager.h"
#include "scan/ScanMessages.h"
#include "scan/ScanSeams.h"

std::wstring ScanProgressText;
std::atomic<long> ScanProgressCount{0};
std::atomic<int> ScanProgressGroup{1};
std::atomic<HWND> ScanProgressWindow{nullptr};

namespace {

// Only every 27th progress text of a run reaches the screen: the screen cannot show more.
constexpr long kProgressTextInterval = 27;

const wchar_t kInvalidEntryLog[] = L"Invalid Entry Found :\r\n EntryType:%d\r\n Key:%s\r\n ValueName:%s \r\n ValueData:%s \r\n AlternateKey:%s \r\n 32BitEntry:%d";
const wchar_t kShortcutLog[] = L"Invalid Shortcut :\r\n EntryType:%d\r\nLink:%s";

// Key-path fragments of areas whose keys are often empty by design.
const wchar_t* const kEmptyKeyProtectedList[] = {
    L"WOW6432NODE",
    L"MICROSOFT\\SECURITY CENTER",
    L"MICROSOFT\\SPEECH\\RECOGNIZERS",
    L"MICROSOFT\\SYSTEMCERTIFICATES",
    L"MICROSOFT\\VISUALSTUDIO",
    L"MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\NETWORK",
    L"MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\SECEDIT",
    L"POLICIES\\MICROSOFT",
    L"MICROSOFT\\WINDOWS\\CURRENTVERSION",
    L"\\DATAPROVIDERS\\",
    L"\\OPENWITHLIST",
    L"MICROSOFT\\ASP.NET",
    L"\\PRINTERS\\SHELL",
    L"\\SHELLEX\\",
    L"MICROSOFT\\ODBC",
    L"MICROSOFT\\ENTERPRISECERTIFICATES",
    L"MICROSOFT\\WBEM",
    L"MICROSOFT\\KEYRING",
    L"SOFTWARE\\CLASSES\\.",
    L"SOFTWARE\\CLASSES\\CLSID\\",
    L"SOFTWARE\\CLASSES\\TYPELIB\\",
    L"SOFTWARE\\CLASSES\\INTERFACE\\",
    L"SOFTWARE\\MICROSOFT\\SAPI LAYER",
    L"SOFTWARE\\MICROSOFT",
    L"MICROSOFT\\CRYPTOGRAPHY",
    L"WINDOWS 3.1 MIGRATION STATUS",
    L"\\VIRTUALSTORE\\",
    L"\\IMPLEMENTED CATEGORIES",
    L"INTERNET EXPLORER",
    L"SOFTWARE\\MICROSOFT\\WINDOWS NT",
    L"SOFTWARE\\MICROSOFT\\VISUAL BASIC\\6.0",
};

bool ContainsAnyUpper(const std::wstring& upperText, const std::vector<std::wstring>& entries) {
    for (const std::wstring& entry : entries) {
        if (entry.empty()) continue;
        if (upperText.find(ToUpper(entry)) != std::wstring::npos) return true;
    }
    return false;
}

// The text of a REG_SZ / REG_EXPAND_SZ value that ends in its terminator; false otherwise.
bool QueryTerminatedString(HKEY key, const std::wstring& valueName, std::wstring& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    const size_t chars = std::max<size_t>(MAX_PATH, size);
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(chars * sizeof(wchar_t));
    DWORD type2 = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type2, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS) {
        return false;
    }
    if (type2 != REG_SZ && type2 != REG_EXPAND_SZ) return false;
    // The stored data must hold its terminating null (an odd byte count cannot).
    if (bytes < sizeof(wchar_t) || bytes % sizeof(wchar_t) != 0 || buffer[bytes / sizeof(wchar_t) - 1] != L'\0') {
        return false;
    }
    out.assign(buffer.data());
    return true;
}

bool ReadStringWithAccess(HKEY root, const std::wstring& subKey, const std::wstring& valueName, REGSAM first,
                          REGSAM second, std::wstring& out) {
    out.clear();
    UniqueHKey key;
    LONG rc = OpenRegKey(root, subKey.c_str(), first, key);
    if (rc == ERROR_ACCESS_DENIED) rc = OpenRegKey(root, subKey.c_str(), second, key);
    if (rc != ERROR_SUCCESS) return false;
    std::wstring text;
    if (QueryTerminatedString(key.Get(), valueName, text)) out = Trim(text);
    return true;
}

int ListValueNamesWith(HKEY key, std::vector<std::wstring>& names, DWORD bufferChars, bool skipDefaultFirst) {
    names.clear();
    DWORD count = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS ||
        count == 0) {
        return 0;
    }
    std::vector<wchar_t> buffer(bufferChars);
    for (DWORD i = 0; i < count; ++i) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        DWORD chars = bufferChars;
        if (RegEnumValueW(key, i, buffer.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        std::wstring name(buffer.data(), chars);
        if (skipDefaultFirst && i == 0 && Trim(name).empty()) continue;
        names.push_back(std::move(name));
    }
    return static_cast<int>(names.size());
}

// The lists the gate reads: the engine's copy during a scan, else the application's (taken
// under its lock, since a worker may append to it).
ScanUserLists CurrentUserLists(const CScanManager* engine) {
    if (engine) return engine->GetUserLists();
    CKUVApp& app = GetApp();
    ScopedLock lock(app.m_ListLock);
    return ScanUserLists{app.m_arrExcludeList, app.m_arrTempHLList};
}

bool IsDuplicateProblem(const CProblem& problem, CCategory& receiver) {
    const std::wstring key = DuplicateKeyOf(problem);
    if (key.empty()) return false;
    CScanManager* engine = receiver.GetScanManager();
    if (engine && engine->IsDuplicateIndexActive()) return engine->DuplicateIndexContains(key);
    auto inList = [&key](const ProblemList& list) {
        for (const auto& stored : list) {
            if (stored && DuplicateKeyOf(*stored) == key) return true;
        }
        return false;
    };
    if (!engine) return inList(receiver.m_arrProblems);
    for (int i = 0; i < kCategoryCount; ++i) {
        ProblemList* list = nullptr;
        int count = 0;
        if (engine->GetProblemArray(static_cast<int>(GetCategoryBit(i)), list, count) && count > 0 && inList(*list)) {
            return true;
        }
    }
    return false;
}

REGSAM GateAccess(int b32Bit) { return kScanWriteAccess | RegViewFlag(b32Bit != 0); }

}  // namespace

const std::wstring& GetSysWow64Folder() {
    static const std::wstring folder = [] {
        using GetWow64Dir = UINT(WINAPI*)(LPWSTR, UINT);
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        auto fn = kernel ? reinterpret_cast<GetWow64Dir>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemWow64DirectoryW")))
                         : nullptr;
        wchar_t buffer[MAX_PATH] = {};
        if (fn && fn(buffer, MAX_PATH) != 0) return std::wstring(buffer);
        return std::wstring();
    }();
    return folder;
}

CCategory::CCategory() {
    wchar_t buffer[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) m_strSystemFolder.assign(buffer, n);
    m_strSystemFolder += L'\\';
    GetSysWow64Folder();
}

CCategory::~CCategory() = default;

void CCategory::BindContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder) { SetContext(pStopEvent, pBackupHolder); }

void CCategory::SetContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder) {
    if (pStopEvent) m_pStopEvent = pStopEvent;
    if (pBackupHolder) m_pBackupHolder = pBackupHolder;
}

bool CCategory::IsStopped() const {
    if (!m_pStopEvent || !*m_pStopEvent) return false;
    return WaitForSingleObject(*m_pStopEvent, 0) == WAIT_OBJECT_0;
}

int CCategory::CountChecked() const {
    int n = 0;
    for (const auto& p : m_arrProblems) {
        if (p && p->m_bChecked != 0) ++n;
    }
    return n;
}

bool CCategory::HasProblem(const std::wstring& key, int nEntryType) const {
    for (const auto& p : m_arrProblems) {
        if (p && p->m_nEntryType == nEntryType && p->m_strKey == key) return true;
    }
    return false;
}

namespace {

int CompareFirstDetail(const CProblem* p, const std::wstring& pivot) {
    const std::wstring d = p ? p->GetDetail(0) : std::wstring();
    return _wcsicmp(d.c_str(), pivot.c_str());
}

void QuickSortProblems(ProblemList& list, int first, int last) {
    const std::wstring pivot = list[static_cast<size_t>((first + last) / 2)]
                                   ? list[static_cast<size_t>((first + last) / 2)]->GetDetail(0)
                                   : std::wstring();
    int i = first, j = last;
    for (;;) {
        while (CompareFirstDetail(list[static_cast<size_t>(i)].get(), pivot) < 0) ++i;
        while (CompareFirstDetail(list[static_cast<size_t>(j)].get(), pivot) > 0) --j;
        if (j < i) break;
        if (i != j) std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        ++i;
        --j;
        if (j < i) break;
    }
    if (first < j) QuickSortProblems(list, first, j);
    if (i < last) QuickSortProblems(list, i, last);
}

}  // namespace

void CCategory::SortProblems() {
    if (m_arrProblems.size() < 2) return;
    QuickSortProblems(m_arrProblems, 0, static_cast<int>(m_arrProblems.size()) - 1);
}

void CCategory::SetProgressText(const std::wstring& text, bool bKeepCase) {
    const long count = ++ScanProgressCount;
    if (count % kProgressTextInterval != 0) return;
    std::wstring shown = bKeepCase ? text : ToUpper(text);
    ScopedLock lock(ScanProgressLock);
    ScanProgressText = std::move(shown);
    HWND target = ScanProgressWindow.load();
    if (target) PostMessageW(target, WM_SCAN_PROGRESS_TEXT, reinterpret_cast<WPARAM>(&ScanProgressText), 0);
}

int CCategory::AddProblem(int b32Bit, int nEntryType, CCategory* pCategory, std::wstring strKey,
                          std::wstring strValueName, std::wstring strValueData, std::wstring strAltKey) {
    CCategory& receiver = pCategory ? *pCategory : *this;
    const bool isShortcut = nEntryType == kProblemTypeShortcut;
    const bool isFileEntry = isShortcut || nEntryType == kProblemTypeStartMenuShortcut;

    if (!isShortcut && !IsKeyAllowed(ToLower(strKey))) return -1;

    auto problem = std::make_unique<CProblem>();
    problem->m_nEntryType = nEntryType;
    problem->m_strKey = std::move(strKey);
    problem->m_strValueName = std::move(strValueName);
    problem->m_strValueData = std::move(strValueData);
    problem->m_strAltKey = std::move(strAltKey);
    problem->m_b32Bit = b32Bit;

    if (nEntryType == kProblemTypeSharedFile && !IsKeyAllowed(ToLower(problem->m_strValueName))) return -1;

    const ScanSystemCalls& system = GetScanSystemCalls();
    HKEY root = nullptr;
    std::wstring path;
    if (!isFileEntry) {
        if (!SplitProblemKey(problem->m_strKey, root, path)) return -1;
        if (system.IsSfcProtectedKey && system.IsSfcProtectedKey(root, path, GateAccess(b32Bit))) return -1;
    }

    CScanManager* engine = receiver.GetScanManager() ? receiver.GetScanManager() : GetScanManager();
    // The engine's copy is read in place: copying both lists for every finding is wasted work.
    ScanUserLists appLists;
    if (!engine) appLists = CurrentUserLists(nullptr);
    const ScanUserLists& lists = engine ? engine->GetUserLists() : appLists;
    const std::wstring upperKey = ToUpper(problem->m_strKey);
    if (ContainsAnyUpper(upperKey, lists.m_arrExcludeList)) return -1;
    if (IsDuplicateProblem(*problem, receiver)) return -1;
    if (IsHistoryProblemType(nEntryType) && ContainsAnyUpper(upperKey, lists.m_arrTempHLList)) return -1;

    if (!IsHistoryProblemType(nEntryType) && !isFileEntry && system.IsUserAdmin && system.IsUserAdmin()) {
        // Only what an administrator could really change is worth reporting to one; the key
        // must exist, and nothing here creates it.
        if (!SplitProblemKey(problem->m_strKey, root, path)) return -1;
        const REGSAM access = GateAccess(b32Bit);
        if (system.IsSfcProtectedKey && system.IsSfcProtectedKey(root, path, access)) return -1;
        CRegistryKey key(root);
        key.SetAccess(access);
        if (!key.Open(root, path, false)) return -1;
        key.Close();
    }

    problem->m_pBackupHolder = receiver.m_pBackupHolder;

    if (isShortcut) {
        WriteLog(FormatString(kShortcutLog, nEntryType, problem->m_strKey.c_str()));
    } else {
        WriteLog(FormatString(kInvalidEntryLog, nEntryType, problem->m_strKey.c_str(),
                              problem->m_strValueName.c_str(), problem->m_strValueData.c_str(),
                              problem->m_strAltKey.c_str(), problem->m_b32Bit));
    }

    if (engine && engine->IsDuplicateIndexActive()) {
        const std::wstring dupKey = DuplicateKeyOf(*problem);
        if (!dupKey.empty()) engine->DuplicateIndexAdd(dupKey);
    }
    return receiver.AppendProblem(std::move(problem));
}

void CCategory::AddDetail(int index, const std::wstring& text) {
    if (index < 0 || static_cast<size_t>(index) >= m_arrProblems.size() || !m_arrProblems[static_cast<size_t>(index)]) {
        return;
    }
    m_arrProblems[static_cast<size_t>(index)]->m_arrDetails.push_back(text);
}

bool CCategory::CheckEmptyKey(HKEY root, const std::wstring& path, bool b64BitView,
                              const std::vector<std::wstring>& exclusionFragments, bool bRecursive) {
    if (SetChkSkipEmptyKeys != 0) return false;
    if (IsStopped()) return true;

    const std::wstring lowerPath = ToLower(path);
    for (const std::wstring& fragment : exclusionFragments) {
        if (!fragment.empty() && lowerPath.find(ToLower(fragment)) != std::wstring::npos) return false;
    }

    const REGSAM view = IsWow64() ? (b64BitView ? kRegView64 : kRegView32) : 0;
    const REGSAM openMask = kScanWriteAccess | view;
    const REGSAM readMask = kScanReadAccess | view;

    std::wstring defaultText;
    std::vector<std::wstring> subKeys, values;
    bool allListed = false;
    {
        UniqueHKey key;
        if (OpenRegKey(root, path.c_str(), openMask, key) != ERROR_SUCCESS) return true;
        // The listings pass over names too long for their buffers (and a Wow6432Node
        // subkey): such a key still holds them and must not be reported, and so deleted, as
        // empty.
        DWORD subKeyCount = 0, valueCount = 0;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeyCount, nullptr, nullptr, &valueCount, nullptr,
                             nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            allListed = true;
        }
        if (IsWow64()) {
            if (b64BitView) {
                ReadStringValue64(root, path, std::wstring(), defaultText);
            } else {
                ReadStringValue32(root, path, std::wstring(), defaultText);
            }
        } else {
            ReadStringValue(root, path, std::wstring(), defaultText);
        }
        ListSubKeys(key.Get(), subKeys);
        ListValueNames(key.Get(), values);
        allListed = allListed && subKeyCount == subKeys.size() && valueCount == values.size();
    }

    bool empty = subKeys.empty() && values.empty();
    if (bRecursive) empty = subKeys.empty() && (values.empty() || (values.size() == 1 && defaultText.empty()));
    if (!allListed) empty = false;

    if (empty) {
        const wchar_t* rootName = RootKeyName(root);
        std::wstring fullKey = rootName ? std::wstring(rootName) + L"\\" : std::wstring();
        fullKey += path;
        const std::wstring upperFull = ToUpper(fullKey);

        bool leaveAlone = EqualsNoCase(path, L"SOFTWARE\\CLASSES");
        for (size_t i = 0; !leaveAlone && i < sizeof(kEmptyKeyProtectedList) / sizeof(kEmptyKeyProtectedList[0]); ++i) {
            if (IsStopped()) return true;
            if (upperFull.find(kEmptyKeyProtectedList[i]) != std::wstring::npos) leaveAlone = true;
        }
        if (!leaveAlone) {
            // An empty key named after an identifier is only a leftover when the identifier is
            // registered as a class, a type library and an interface alike.
            const size_t open = path.rfind(L'{');
            const size_t close = open == std::wstring::npos ? std::wstring::npos : path.find(L'}', open);
            if (close != std::wstring::npos) {
                const std::wstring id = ToLower(path.substr(open, close - open + 1));
                for (const wchar_t* area : {L"clsid\\", L"typelib\\", L"interface\\"}) {
                    UniqueHKey probe;
                    if (OpenRegKey(HKEY_CLASSES_ROOT, (std::wstring(area) + id).c_str(), readMask, probe) !=
                        ERROR_SUCCESS) {
                        leaveAlone = true;
                        break;
                    }
                }
            }
        }
        if (!leaveAlone) {
            const int index = AddProblem(b64BitView ? 0 : 1, kProblemTypeEmptyKey, this, fullKey, std::wstring(),
                                         defaultText, std::wstring());
            AddDetail(index, GetLangString(L"IDS_EMPTY_KEY", kLangSection, std::wstring()));
            AddDetail(index, fullKey);
        }
    }

    if (bRecursive) {
        for (const std::wstring& sub : subKeys) {
            if (IsStopped()) return true;
            std::wstring childPath = path;
            JoinPath(childPath, sub);
            CheckEmptyKey(root, childPath, b64BitView, exclusionFragments, bRecursive);
        }
    }
    return false;
}

int CCategory::FixProblems() {
    const RepairServices& services = GetRepairServices();
    if (!services.FixProblems) return kScanFinished;
    return services.FixProblems(*this);
}

bool CCategory::FixProblem(CProblem* pProblem) {
    const RepairServices& services = GetRepairServices();
    if (!pProblem || !services.FixProblem) return false;
    return services.FixProblem(*this, *pProblem);
}

int CCategory::GetProblemCount() const { return m_nPublishedCount.load(); }

void CCategory::PublishCount() { m_nPublishedCount.store(static_cast<int>(m_arrProblems.size())); }

std::unique_ptr<CProblem> CCategory::TakeProblem(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_arrProblems.size()) return nullptr;
    std::unique_ptr<CProblem> taken = std::move(m_arrProblems[static_cast<size_t>(index)]);
    m_arrProblems.erase(m_arrProblems.begin() + index);
    PublishCount();
    return taken;
}

bool CCategory::RemoveRepairedProblem(int index) {
    std::unique_ptr<CProblem> taken = TakeProblem(index);
    if (!taken) return false;
    if (m_pScanManager) {
        m_pScanManager->KeepRemovedProblem(std::move(taken));
    } else {
        m_arrKeptProblems.push_back(std::move(taken));
    }
    return true;
}

void CCategory::ClearProblems() {
    m_arrProblems.clear();
    PublishCount();
}

int CCategory::AppendProblem(std::unique_ptr<CProblem> problem) {
    m_arrProblems.push_back(std::move(problem));
    PublishCount();
    return static_cast<int>(m_arrProblems.size()) - 1;
}

bool CCategory::ListSubKeys(HKEY key, std::vector<std::wstring>& names) {
    names.clear();
    DWORD count = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS ||
        count == 0) {
        return false;
    }
    const bool wow64 = IsWow64();
    constexpr DWORD kNameChars = 255;  // terminator included
    wchar_t buffer[kNameChars];
    for (DWORD i = 0; i < count; ++i) {
        DWORD chars = kNameChars;
        if (RegEnumKeyExW(key, i, buffer, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        std::wstring name(buffer, chars);
        if (wow64 && ToLower(Trim(name)).compare(0, 11, L"wow6432node") == 0) continue;
        names.push_back(std::move(name));
    }
    return !names.empty();
}

int CCategory::ListValueNames(HKEY key, std::vector<std::wstring>& names) {
    return ListValueNamesWith(key, names, 1024, false);
}

int CCategory::ListValueNamesNoDefault(HKEY key, std::vector<std::wstring>& names) {
    return ListValueNamesWith(key, names, 255, true);
}

bool CCategory::ReadStringValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& out) {
    // The single pass of 32-bit Windows; on 64-bit Windows the view readers do the work.
    if (IsWow64()) return true;
    return ReadStringWithAccess(root, subKey, valueName, kScanWriteAccess, kScanReadAccess, out);
}

bool CCategory::ReadStringValue64(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                  std::wstring& out) {
    return ReadStringWithAccess(root, subKey, valueName, kScanWriteAccess | kRegView64, kScanReadAccess | kRegView64,
                                out);
}

bool CCategory::ReadStringValue32(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                  std::wstring& out) {
    return ReadStringWithAccess(root, subKey, valueName, kScanWriteAccess | kRegView32, kScanReadAccess | kRegView32,
                                out);
}

std::wstring CCategory::GetLastPathPart(const std::wstring& text) {
    const size_t slash = text.rfind(L'\\');
    return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

std::wstring CCategory::GetParentPath(const std::wstring& text) {
    const size_t slash = text.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
}

std::wstring CCategory::GetShortcutTarget(const std::wstring& linkPath) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))) ||
        !link) {
        return std::wstring();
    }
    std::wstring result;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        wchar_t path[MAX_PATH] = {};
        if (CopyToBuffer(linkPath, path, MAX_PATH) && SUCCEEDED(file->Load(path, 0))) {
            wchar_t target[1024] = {};
            if (SUCCEEDED(link->GetPath(target, 1024, nullptr, SLGP_UNCPRIORITY))) result = target;
        }
        file->Release();
    }
    link->Release();
    return result;
}
