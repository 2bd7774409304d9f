#include "scan/categories/CategorySoftware.h"

#include <memory>
#include <vector>

#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/Problem.h"
#include "scan/categories/CategoryRegValues.h"

const std::wstring UninstallKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring ArpCacheKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache";
const std::wstring InstallerFoldersKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
const std::wstring InstallerKeyPath = L"Installer";

namespace {

const wchar_t kHklmPrefix[] = L"HKEY_LOCAL_MACHINE\\";
const wchar_t kHkcrName[] = L"HKEY_CLASSES_ROOT";
constexpr size_t kDisplayNameChars = 260;
constexpr size_t kFileValueChars = 520;
const wchar_t* const kExemptValueNames[] = {L"noremove", L"systemcomponent", L"windowscomponent"};
const wchar_t kDisplayNameValue[] = L"DisplayName";
const wchar_t kUninstallStringValue[] = L"UninstallString";
const wchar_t kQuietUninstallStringValue[] = L"QuietUninstallString";
// Tested in this order; the first two are the uninstall commands (type 36), the others
// files of the entry (type 42).
const wchar_t* const kFileValueNames[] = {L"UninstallString", L"QuietUninstallString", L"InstallSource",
                                          L"DisplayIcon",     L"Installlocation",      L"helpstring",
                                          L"readme"};
constexpr size_t kUninstallCommandValues = 2;
const wchar_t kInstallFolderProgress[] = L"Install Folder: ";
const wchar_t kIncompleteEntryKey[] = L"IDS_INCOMPLETE_ENTRY";
const wchar_t kWow6432Fragment[] = L"\\wow6432node";
// Every entry of the uninstall lists is paced, so the scan does not hog the disk.
constexpr DWORD kEntryPauseMs = 1;

// Buffers of the installer walk: one set per level, on the heap, so a deep tree cannot run
// the worker out of stack.
constexpr DWORD kInstallerSubKeyChars = 519;
constexpr DWORD kInstallerValueNameChars = 1024;
constexpr DWORD kInstallerDataBytes = 2048;
struct InstallerWalkBuffers {
    wchar_t subKey[kInstallerSubKeyChars + 1];
    wchar_t valueName[kInstallerValueNameChars];
    BYTE data[kInstallerDataBytes];
};

std::wstring FormatKey(const std::wstring& path, const std::wstring& name) {
    return FormatString(L"%s\\%s", path.c_str(), name.c_str());
}

bool IsDrivePathName(const std::wstring& name) {
    if (name.size() < 4) return false;
    if (name[1] == L':' && name[2] == L'\\') return true;
    return name[0] == L'"' && name[2] == L':' && name[3] == L'\\';
}

bool IsMissingInstallerReference(CCategory* pCategory, const std::wstring& text) {
    return IsFileReferenceMissing(pCategory, text, true, true, true, false, false, true, true);
}

}  // namespace

CSoftware::CSoftware() = default;
CSoftware::~CSoftware() = default;

// The control panel keeps one cache for the programs of both views, so a cache entry is an
// orphan only when no view holds its Uninstall entry; an entry that exists but refuses us,
// or any answer but "not there", keeps it.
bool CSoftware::IsUninstallEntryGone(const std::wstring& name) {
    const std::wstring entryPath = FormatKey(UninstallKeyPath, name);
    for (const RegViewPass& pass : ViewPasses32Then64()) {
        UniqueHKey uninstall;
        if (OpenRegKey(HKEY_LOCAL_MACHINE, entryPath.c_str(), kScanWriteAccess | pass.view, uninstall) !=
            ERROR_FILE_NOT_FOUND)
            return false;
    }
    return true;
}

bool CSoftware::HasSubkeys(REGSAM view, std::wstring keyPath) {
    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), kScanReadAccess | view, key) != ERROR_SUCCESS) return false;
    std::vector<std::wstring> names;
    return ListSubKeys(key.Get(), names);
}

void CSoftware::CheckUninstallEntry(const std::wstring& name, REGSAM view, int b32Bit) {
    const std::wstring entryPath = FormatKey(UninstallKeyPath, name);
    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, entryPath.c_str(), kScanWriteAccess | view, key) != ERROR_SUCCESS) return;
    const std::wstring problemKey = kHklmPrefix + entryPath;

    std::vector<std::wstring> values;
    ListValueNames(key.Get(), values);
    for (const std::wstring& value : values) {
        const std::wstring lower = ToLower(value);
        for (const wchar_t* exempt : kExemptValueNames)
            if (lower == exempt) return;
    }

    if (values.empty() || (values.size() == 1 && values[0].empty())) {
        if (HasSubkeys(view, entryPath) || SetChkSkipEmptyKeys) return;
        int index = AddProblem(b32Bit, kProblemTypeSoftwareIncomplete, this, problemKey, kUninstallStringValue,
                               std::wstring(), std::wstring());
        AddDetail(index, GetLangString(kIncompleteEntryKey, kLangSection) + name);
        return;
    }

    std::wstring displayName;
    QueryBoundedString(key.Get(), kDisplayNameValue, kDisplayNameChars, displayName);
    const std::wstring detail = displayName.empty() ? name : displayName;

    std::wstring command;
    if (QueryBoundedString(key.Get(), kUninstallStringValue, kDisplayNameChars, command) == ERROR_FILE_NOT_FOUND &&
        QueryBoundedString(key.Get(), kQuietUninstallStringValue, kDisplayNameChars, command) ==
            ERROR_FILE_NOT_FOUND) {
        int index = AddProblem(b32Bit, kProblemTypeSoftwareUninstall, this, problemKey, kUninstallStringValue,
                               std::wstring(), std::wstring());
        AddDetail(index, detail);
        return;
    }

    for (size_t i = 0; i < sizeof(kFileValueNames) / sizeof(kFileValueNames[0]); ++i) {
        std::wstring text;
        if (QueryBoundedString(key.Get(), kFileValueNames[i], kFileValueChars, text) != ERROR_SUCCESS || text.empty())
            continue;
        if (!IsMissingInstallerReference(this, text)) continue;
        // A bare name of a file in the system folder is still there.
        if (!IsFileReferenceMissing(this, m_strSystemFolder + text, true, true, true, false, false, true, false))
            continue;
        const int type = i < kUninstallCommandValues ? kProblemTypeSoftwareUninstall : kProblemTypeDeepScanLM;
        int index = AddProblem(b32Bit, type, this, problemKey, kFileValueNames[i], text, std::wstring());
        AddDetail(index, detail);
    }
}

int CSoftware::ScanUninstall(REGSAM view, int b32Bit) {
    std::vector<std::wstring> entries;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_LOCAL_MACHINE, UninstallKeyPath.c_str(), kScanReadAccess | view, key) != ERROR_SUCCESS)
            return kScanFinished;
        ListSubKeys(key.Get(), entries);
    }
    for (const std::wstring& name : entries) {
        Sleep(kEntryPauseMs);
        if (IsStopped()) return kScanStopped;
        CheckUninstallEntry(name, view, b32Bit);
    }
    return kScanFinished;
}

int CSoftware::ScanArpCache() {
    for (const RegViewPass& pass : ViewPasses32Then64()) {
        std::vector<std::wstring> entries;
        {
            UniqueHKey key;
            if (OpenRegKey(HKEY_LOCAL_MACHINE, ArpCacheKeyPath.c_str(), kScanReadAccess | pass.view, key) !=
                ERROR_SUCCESS)
                continue;
            ListSubKeys(key.Get(), entries);
        }
        for (const std::wstring& name : entries) {
            Sleep(kEntryPauseMs);
            if (IsStopped()) return kScanStopped;
            if (!IsUninstallEntryGone(name)) continue;
            int index = AddProblem(pass.b32Bit, kProblemTypeSoftwareIncomplete, this,
                                   kHklmPrefix + FormatKey(ArpCacheKeyPath, name), std::wstring(), std::wstring(),
                                   std::wstring());
            AddDetail(index, GetLangString(kIncompleteEntryKey, kLangSection) + name);
        }
    }
    return kScanFinished;
}

int CSoftware::ScanInstallerFolders() {
    for (const RegViewPass& pass : ViewPasses32Then64()) {
        std::vector<std::wstring> folders;
        {
            UniqueHKey key;
            if (OpenRegKey(HKEY_LOCAL_MACHINE, InstallerFoldersKeyPath.c_str(), kScanWriteAccess | pass.view, key) !=
                ERROR_SUCCESS)
                continue;
            if (ListValueNames(key.Get(), folders) == 0) continue;
        }
        for (const std::wstring& folder : folders) {
            Sleep(kEntryPauseMs);
            if (IsStopped()) return kScanStopped;
            SetProgressText(kInstallFolderProgress + folder, false);
            if (!IsMissingInstallerReference(this, folder)) continue;
            int index = AddProblem(pass.b32Bit, kProblemTypeSoftwareUninstall, this,
                                   kHklmPrefix + InstallerFoldersKeyPath, folder, std::wstring(), std::wstring());
            AddDetail(index, folder);
        }
    }
    return kScanFinished;
}

int CSoftware::ScanInstallerKey(HKEY root, const std::wstring& path, std::wstring rootName, bool b64BitView) {
    if (IsStopped()) return kScanStopped;
    const REGSAM view = IsWow64() ? (b64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY) : 0;

    UniqueHKey key;
    if (OpenRegKey(root, path.c_str(), kScanWriteAccess | view, key) != ERROR_SUCCESS) return kScanFinished;
    std::unique_ptr<InstallerWalkBuffers> buffers(new (std::nothrow) InstallerWalkBuffers);
    if (!buffers) return kScanFinished;

    for (DWORD index = 0;; ++index) {
        std::wstring name;
        if (!EnumSubKeyName(key.Get(), index, buffers->subKey, kInstallerSubKeyChars, name)) break;
        if (IsStopped()) return kScanStopped;
        const std::wstring child = path.empty() ? name : FormatKey(path, name);
        if (index % 2 == 1) SetProgressText(FormatKey(rootName, child), false);
        if (ToLower(child).find(kWow6432Fragment) != std::wstring::npos) continue;
        ScanInstallerKey(root, child, rootName, b64BitView);
    }

    UniqueHKey values;
    if (OpenRegKey(root, path.c_str(), kScanReadAccess | view, values) != ERROR_SUCCESS) return kScanFinished;
    const DWORD count = QueryValueCount(values.Get());
    const std::wstring problemKey = std::wstring(kHkcrName) + L"\\" + path;
    for (DWORD index = 0; index < count; ++index) {
        std::wstring name;
        DWORD type = 0;
        DWORD size = 0;
        const LONG rc = ProbeValue(values.Get(), index, buffers->valueName, kInstallerValueNameChars, name, type, size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || size > kWalkMaxValueDataBytes) continue;
        DWORD got = 0;
        if (!ReadValueData(values.Get(), name, buffers->data, size, type, got)) continue;
        if (IsStopped()) return kScanStopped;

        if (IsDrivePathName(name) && IsMissingInstallerReference(this, name)) {
            int added = AddProblem(0, kProblemTypeDeepScanLM, this, problemKey, name, name, std::wstring());
            AddDetail(added, GetLangString(kMissingFileLangKey, kLangSection) + name);
        }
        if ((type == REG_SZ || type == REG_EXPAND_SZ) && got >= 3) {
            // Only the bytes this value really holds are text.
            const std::wstring text = RegDataToText(buffers->data, got);
            if (IsMissingInstallerReference(this, text)) {
                // The flag names the 32-bit view of 64-bit Windows; on 32-bit Windows there is
                // one view and the flag stays 0, as for every other pass.
                int added = AddProblem(view == KEY_WOW64_32KEY ? 1 : 0, kProblemTypeDeepScanLM, this, problemKey,
                                       name, text, std::wstring());
                AddDetail(added, GetLangString(kMissingFileLangKey, kLangSection) + text);
            }
        }
    }
    return kScanFinished;
}

int CSoftware::Scan() {
    for (const RegViewPass& pass : ViewPasses32Then64())
        if (ScanUninstall(pass.view, pass.b32Bit) == kScanStopped) return kScanStopped;
    ScanArpCache();
    if (IsStopped()) return kScanStopped;
    ScanInstallerFolders();
    if (IsStopped()) return kScanStopped;
    ScanInstallerKey(HKEY_CLASSES_ROOT, InstallerKeyPath, kHkcrName, IsWow64());
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

bool IsInstallerFolderProblem(const CProblem& problem) {
    if (problem.m_nEntryType != kProblemTypeSoftwareUninstall || problem.m_strValueName.empty()) return false;
    const std::wstring prefix = kHklmPrefix;
    if (problem.m_strKey.compare(0, prefix.size(), prefix) != 0) return false;
    return EqualsNoCase(problem.m_strKey.substr(prefix.size()), InstallerFoldersKeyPath);
}

std::unique_ptr<CCategory> CreateSoftwareCategory() { return std::make_unique<CSoftware>(); }
