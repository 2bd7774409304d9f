#include "scan/categories/CategoryHistory.h"

#include <vector>

#include "core/LanguageTable.h"
#include "core/SafeFormat.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryClassesPass.h"

namespace {

const wchar_t kCurrentUserPrefix[] = L"HKEY_CURRENT_USER\\";
const wchar_t kOpenWithListName[] = L"OpenWithList";
const wchar_t kMruListValueName[] = L"MRUList";
const wchar_t kDetailFormat[] = L"%s %s %s";
const wchar_t kUserAssistPrefix[] = L"UEME_RUNPIDL:";
const wchar_t kUserAssistProgramsPrefix[] = L"UEME_RUNPIDL:%csidl2%\\";
const wchar_t kRootFolderLabel[] = L"<Root folder>";

// The recent-file lists of applications, in the order they are examined.
struct MruList {
    const wchar_t* label;
    const wchar_t* keyPath;
    bool bFolders;
};
const MruList kApplicationMruLists[] = {
    {L"Media Player", L"Software\\Microsoft\\MediaPlayer\\Player\\RecentFileList", false},
    {L"WinRAR", L"Software\\WinRAR\\ArcHistory", false},
    {L"WinRAR", L"Software\\WinRAR\\DialogEditHistory\\ExtrPath", true},
    {L"WinZip", L"Software\\Nico Mak Computing\\WinZip\\filemenu", false},
    {L"WinZip", L"Software\\Nico Mak Computing\\WinZip\\extract", true},
    {L"Excel 9.0", L"Software\\Microsoft\\Office\\9.0\\Excel\\Recent Files", false},
    {L"Excel 10.0", L"Software\\Microsoft\\Office\\10.0\\Excel\\Recent Files", false},
    {L"Excel 11.0", L"Software\\Microsoft\\Office\\11.0\\Excel\\Recent Files", false},
    {L"Power Point 9.0", L"Software\\Microsoft\\Office\\9.0\\PowerPoint\\Recent File List", false},
    {L"Power Point 10.0", L"Software\\Microsoft\\Office\\10.0\\PowerPoint\\Recent File List", false},
    {L"Power Point 11.0", L"Software\\Microsoft\\Office\\11.0\\PowerPoint\\Recent File List", false},
    {L"MSPaper", L"Software\\Microsoft\\MSPaper 11.0\\Persist File Name", false},
    {L"MSPaper", L"Software\\Microsoft\\MSPaper 11.0\\Recent File List", false},
    {L"Wordpad", L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Wordpad\\Recent File List", false},
    {L"Paint", L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Paint\\Recent File List", false},
};

// Sizes of the usage-record reads.
constexpr DWORD kUserAssistNameChars = 512;   // terminator included
constexpr DWORD kUserAssistMaxData = 2045;    // larger records are passed over
constexpr DWORD kUserAssistDataBuffer = 2048;
constexpr DWORD kNoEncryptBuffer = 80;

std::wstring Lang(const wchar_t* key) { return GetLangString(key, L"RESOURCESTRING", L""); }

void AppendBackslash(std::wstring& folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
}

}  // namespace

void Rot13(std::wstring& text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(L'a' + (c - L'a' + 13) % 26);
        else if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(L'A' + (c - L'A' + 13) % 26);
    }
}

void ReadProgramsFolders(std::wstring& commonPrograms, std::wstring& programs) {
    bool commonRead, userRead;
    if (IsWow64()) {
        commonRead = CCategory::ReadStringValue64(HKEY_LOCAL_MACHINE, kShellFoldersKeyPath, L"Common Programs", commonPrograms);
        userRead = CCategory::ReadStringValue32(HKEY_CURRENT_USER, kShellFoldersKeyPath, L"Programs", programs);
    } else {
        commonRead = CCategory::ReadStringValue(HKEY_LOCAL_MACHINE, kShellFoldersKeyPath, L"Common Programs", commonPrograms);
        userRead = CCategory::ReadStringValue(HKEY_CURRENT_USER, kShellFoldersKeyPath, L"Programs", programs);
    }
    if (commonRead) AppendBackslash(commonPrograms);
    if (userRead) AppendBackslash(programs);
}

std::wstring ProgramsPath(const std::wstring& folder, const std::wstring& relative) {
    if (folder.empty()) return std::wstring();
    return folder + relative;
}

CHistoryLists::CHistoryLists() : m_view(IsWow64() ? KEY_WOW64_32KEY : 0) {}

int CHistoryLists::Scan() {
    if (ScanFileExts() == kScanStopped) return kScanStopped;
    if (ScanOpenSaveMru() == kScanStopped) return kScanStopped;

    SetProgressText(Lang(L"IDS_USER_ASSIST_KEYS"), false);
    if (ScanUserAssist() == kScanStopped) return kScanStopped;

    SetProgressText(Lang(L"IDS_USER_ASSIST_KEYS"), false);
    for (const MruList& list : kApplicationMruLists) {
        if (CheckMruList(this, list.keyPath, 28, list.label, list.bFolders) == kScanStopped) return kScanStopped;
    }
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CHistoryLists::ScanFileExts() {
    std::vector<std::wstring> names;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, kFileExtsKeyPath, KEY_READ | m_view, key) != ERROR_SUCCESS) return kScanFinished;
        if (!ListSubKeys(key.Get(), names)) return kScanFinished;
    }
    const std::wstring openWithListPath = std::wstring(kFileExtsKeyPath) + L"\\" + kOpenWithListName;
    for (const std::wstring& name : names) {
        Sleep(1);
        if (IsStopped()) return kScanStopped;
        const std::wstring path = FormatString(L"%s\\%s", kFileExtsKeyPath, name.c_str());
        SetProgressText(Lang(L"IDS_HISTORY_LIST_FOR") + name, false);

        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, path.c_str(), KEY_READ | m_view, key) != ERROR_SUCCESS) continue;
        std::vector<std::wstring> subKeys, values;
        bool hasSubKeys = ListSubKeys(key.Get(), subKeys);
        int valueCount = ListValueNames(key.Get(), values);

        bool unneeded = !hasSubKeys && valueCount == 0;
        if (!unneeded && subKeys.size() == 1 && subKeys[0] == kOpenWithListName) {
            UniqueHKey openWith;
            if (OpenRegKey(key.Get(), kOpenWithListName, KEY_READ | m_view, openWith) == ERROR_SUCCESS) {
                std::vector<std::wstring> openWithValues;
                unneeded = ListValueNames(openWith.Get(), openWithValues) == 0;
            }
        }
        if (!unneeded || EqualsNoCase(path, openWithListPath)) continue;

        const std::wstring keyText = kCurrentUserPrefix + path;
        int index = AddProblem(0, 26, this, keyText, L"", L"", keyText + L"\\" + kOpenWithListName);
        AddDetail(index, FormatString(kDetailFormat, L"Explorer", Lang(L"IDS_HISTLIST_UNNEEDED").c_str(),
                                      GetFileTypeDescription(name).c_str()));
        AddDetail(index, name);
    }
    return kScanFinished;
}

int CHistoryLists::ScanOpenSaveMru() {
    std::vector<std::wstring> names;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, kOpenSaveMruKeyPath, kScanWriteAccess | m_view, key) != ERROR_SUCCESS)
            return kScanFinished;
        if (!ListSubKeys(key.Get(), names)) return kScanFinished;
    }
    for (const std::wstring& name : names) {
        Sleep(1);
        if (IsStopped()) return kScanStopped;
        SetProgressText(Lang(L"IDS_OPEN_SAVE_MRU") + name, false);
        if (CheckMruList(this, FormatString(L"%s\\%s", kOpenSaveMruKeyPath, name.c_str()), 27, L"File", false) ==
            kScanStopped)
            return kScanStopped;
    }
    return kScanFinished;
}

int CHistoryLists::CheckMruList(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                const std::wstring& label, bool bFolders) {
    UniqueHKey key;
    if (OpenRegKey(HKEY_CURRENT_USER, keyPath.c_str(), kScanWriteAccess | m_view, key) != ERROR_SUCCESS)
        return kScanFinished;
    std::vector<std::wstring> values;
    if (ListValueNames(key.Get(), values) == 0) return kScanFinished;
    for (const std::wstring& valueName : values) {
        if (pCategory->IsStopped()) return kScanStopped;
        if (valueName == kMruListValueName) continue;
        std::wstring text;
        if (!QueryKeyText(key.Get(), valueName, text, MAX_PATH) || text.empty()) continue;
        std::wstring path = CommandLineToPath(text);
        if (bFolders) {
            if (IsExistingFolder(path)) continue;
        } else if (!IsFileReferenceMissing(pCategory, path, true, true, true, false, false, false, false)) {
            continue;
        }
        int index = pCategory->AddProblem(0, nEntryType, pCategory, kCurrentUserPrefix + keyPath, valueName, text, L"");
        pCategory->AddDetail(index, FormatString(kDetailFormat, label.c_str(), Lang(L"IDS_HISTLIST_INVALID").c_str(),
                                                 GetLastPathPart(text).c_str()));
        pCategory->AddDetail(index, GetParentPath(text));
        pCategory->AddDetail(index, label);
    }
    return kScanFinished;
}

std::wstring CHistoryLists::GetFileTypeDescription(const std::wstring& ext) const {
    const REGSAM access = KEY_READ | (IsWow64() ? KEY_WOW64_32KEY : 0);
    std::wstring progId;
    bool read = false;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CLASSES_ROOT, ext.c_str(), access, key) == ERROR_SUCCESS)
            read = QueryKeyText(key.Get(), L"", progId, MAX_PATH);
    }
    if (read && !progId.empty()) {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CLASSES_ROOT, progId.c_str(), access, key) == ERROR_SUCCESS) {
            std::wstring desc;
            QueryKeyText(key.Get(), L"", desc, MAX_PATH);
            if (desc.empty()) desc = progId;
            return desc + L" (*" + ext + L")";
        }
    }
    return ToUpper(ext) + FormatString(L" file (*%s)", ext.c_str());
}

void CHistoryLists::GetProgramsFolders() { ReadProgramsFolders(m_strCommonPrograms, m_strPrograms); }

int CHistoryLists::ScanUserAssist() {
    std::vector<ValuePair> first, second;
    ReadUserAssistEntries(kUserAssistPrefix, first, second);
    GetProgramsFolders();
    CheckUserAssistEntries(this, first, kUserAssistKeyPath1);
    if (IsStopped()) return kScanStopped;
    CheckUserAssistEntries(this, second, kUserAssistKeyPath2);
    return IsStopped() ? kScanStopped : kScanFinished;
}

void CHistoryLists::ReadUserAssistEntries(const std::wstring& prefix, std::vector<ValuePair>& first,
                                          std::vector<ValuePair>& second) {
    CUserAssSpy spy;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, kUserAssistSettingsKeyPath, KEY_QUERY_VALUE | m_view, key) == ERROR_SUCCESS) {
            // Zeroed first: a value shorter than four bytes must not leave stale bytes in
            // the number.
            BYTE buffer[kNoEncryptBuffer] = {};
            DWORD bytes = sizeof(buffer);
            if (RegQueryValueExW(key.Get(), L"NoEncrypt", nullptr, nullptr, buffer, &bytes) == ERROR_SUCCESS) {
                DWORD number = 0;
                memcpy(&number, buffer, sizeof(number));
                if (number != 0) spy.m_bDecode = false;
            }
        }
    }
    ReadCountKey(kUserAssistKeyPath1, spy, spy.m_arrFirst);
    ReadCountKey(kUserAssistKeyPath2, spy, spy.m_arrSecond);

    first.clear();
    second.clear();
    for (const ValuePair& pair : spy.m_arrFirst)
        if (pair.m_strSecond.compare(0, prefix.size(), prefix) == 0) first.push_back(pair);
    for (const ValuePair& pair : spy.m_arrSecond)
        if (pair.m_strSecond.compare(0, prefix.size(), prefix) == 0) second.push_back(pair);
}

void CHistoryLists::ReadCountKey(const std::wstring& keyPath, CUserAssSpy& spy, std::vector<ValuePair>& out) {
    out.clear();
    UniqueHKey key;
    if (OpenRegKey(HKEY_CURRENT_USER, keyPath.c_str(), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | m_view, key) !=
        ERROR_SUCCESS)
        return;
    DWORD count = CountKeyValues(key.Get());
    std::vector<wchar_t> name(kUserAssistNameChars);
    std::vector<BYTE> data(kUserAssistDataBuffer);
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameChars = kUserAssistNameChars;
        DWORD type = 0;
        DWORD bytes = 0;
        LONG rc = RegEnumValueW(key.Get(), i, name.data(), &nameChars, nullptr, &type, nullptr, &bytes);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || bytes > kUserAssistMaxData) continue;
        std::wstring valueName(name.data(), nameChars);
        DWORD dataBytes = kUserAssistDataBuffer;
        if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, data.data(), &dataBytes) != ERROR_SUCCESS)
            continue;
        ValuePair pair;
        pair.m_strFirst = valueName;
        pair.m_strSecond = valueName;
        if (spy.m_bDecode) Rot13(pair.m_strSecond);
        out.push_back(std::move(pair));
    }
}

void CHistoryLists::CheckUserAssistEntries(CCategory* pCategory, const std::vector<ValuePair>& entries,
                                           const std::wstring& keyPath) {
    // Without either Programs folder no record can be found again, and every one of them
    // would be reported as gone.
    if (m_strCommonPrograms.empty() && m_strPrograms.empty()) return;
    const std::wstring programsPrefix = kUserAssistProgramsPrefix;
    for (const ValuePair& pair : entries) {
        const std::wstring& decoded = pair.m_strSecond;
        if (decoded.compare(0, programsPrefix.size(), programsPrefix) != 0) continue;
        pCategory->SetProgressText(Lang(L"IDS_USERASSIST_KEY") + decoded, false);
        const std::wstring rest = decoded.substr(programsPrefix.size());

        const size_t lnk = rest.find(L".lnk");
        const bool bShortcut = lnk != std::wstring::npos && lnk + 4 == rest.size();
        bool present = false;
        for (const std::wstring* folder : {&m_strCommonPrograms, &m_strPrograms}) {
            const std::wstring path = ProgramsPath(*folder, rest);
            if (path.empty()) continue;
            present = bShortcut ? !IsFileReferenceMissing(pCategory, path, true, true, true, false, false, false, false)
                                : IsExistingFolder(path);
            if (present) break;
        }
        if (present) continue;

        const std::wstring histFormat = Lang(L"IDS_STARTMENU_HIST");
        const std::wstring keyText = kCurrentUserPrefix + keyPath;
        if (bShortcut) {
            const std::wstring fileName = GetLastPathPart(rest);
            const std::wstring folder = GetParentPath(rest);
            int index = pCategory->AddProblem(0, 29, pCategory, keyText, pair.m_strFirst, L"", L"");
            pCategory->AddDetail(index, SafeFormat(histFormat, {L"shortcut", fileName}));
            pCategory->AddDetail(index, fileName);
            pCategory->AddDetail(index, folder.empty() ? std::wstring(kRootFolderLabel) : folder);
        } else {
            const std::wstring folder = rest.find(L'\\') == std::wstring::npos ? rest : GetParentPath(rest);
            int index = pCategory->AddProblem(0, 30, pCategory, keyText, pair.m_strFirst, L"", L"");
            pCategory->AddDetail(index, SafeFormat(histFormat, {L"folder", folder}));
            pCategory->AddDetail(index, folder);
            pCategory->AddDetail(index, folder);
        }
    }
}

std::unique_ptr<CCategory> CreateHistoryListsCategory() { return std::make_unique<CHistoryLists>(); }
