#include "scan/categories/CategoryStartMenu.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/LanguageTable.h"
#include "core/SysHelpers.h"
#include "framework/Handle.h"
#include "framework/RegView.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryHistory.h"
#include "scan/categories/CategoryLinkFiles.h"

namespace {

const wchar_t kCurrentUserPrefix[] = L"HKEY_CURRENT_USER\\";
const wchar_t kRootFolderLabel[] = L"<Root folder>";

// A shortcut the user cannot change (read-only, in use, not ours) is not offered for repair.
// The read-only attribute is looked at first: an account that may write anything (an
// administrator's backup right, root under a compatibility layer) would open it all the same.
bool IsWritableFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid();
}

}  // namespace

std::wstring GetStartMenuFolderLabel(const std::wstring& linkPath) {
    std::wstring folder = CCategory::GetParentPath(linkPath);
    const std::wstring marker = L"\\Programs\\";
    size_t at = folder.find(marker);
    if (at == std::wstring::npos) return kRootFolderLabel;
    std::wstring label = folder.substr(at + marker.size());
    size_t slash = label.find(L'\\');
    if (slash != std::wstring::npos) label.erase(slash);
    return label.empty() ? std::wstring(kRootFolderLabel) : label;
}

CStartMenu::CStartMenu()
    : m_strEmptyKeyText(GetLangString(L"IDS_EMPTY_KEY_STARTMENU", L"RESOURCESTRING", L"")),
      m_strMissingRefText(GetLangString(L"IDS_INVALID_REF_STARTMENU", L"RESOURCESTRING", L"")) {}

int CStartMenu::Scan() {
    ReadProgramsFolders(m_strCommonPrograms, m_strPrograms);
    if (ScanMenuOrder(kMenuOrderKeyPath1, L"") == kScanStopped) return kScanStopped;
    if (GetOSMajorVersion() > 5 && ScanMenuOrder(kMenuOrderKeyPath2, L"") == kScanStopped) return kScanStopped;
    {
        // The shell's link object needs COM; the guard balances it on the stop path too.
        ScopedCoInitialize com;
        if (ScanProgramsShortcuts(m_strCommonPrograms) == kScanStopped) return kScanStopped;
        if (ScanProgramsShortcuts(m_strPrograms) == kScanStopped) return kScanStopped;
    }
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CStartMenu::ScanMenuOrder(const std::wstring& keyPath, const std::wstring& prefix) {
    // Without either Programs folder no ordering key can be matched to a folder, and every
    // one of them would be reported.
    if (m_strCommonPrograms.empty() && m_strPrograms.empty()) return kStartMenuWalkDone;
    // The ordering keys mirror the Programs folders, which the shortcut walk follows no
    // deeper than this either; a deeper chain of keys is left alone rather than followed
    // as deep as the registry goes on the worker's stack.
    if (std::count(prefix.begin(), prefix.end(), L'\\') >= kShortcutListMaxDepth) return kStartMenuWalkDone;
    std::vector<std::wstring> names;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, keyPath.c_str(), kScanWriteAccess, key) != ERROR_SUCCESS)
            return kStartMenuWalkDone;
        ListSubKeys(key.Get(), names);
    }
    for (const std::wstring& name : names) {
        if (IsStopped()) return kScanStopped;
        bool exists = false;
        for (const std::wstring* folder : {&m_strCommonPrograms, &m_strPrograms}) {
            const std::wstring path = ProgramsPath(*folder, prefix + name);
            if (!path.empty() && IsExistingFolder(path)) {
                exists = true;
                break;
            }
        }
        const std::wstring subPath = keyPath + L"\\" + name;
        const std::wstring keyText = kCurrentUserPrefix + subPath;
        if (!exists) {
            int index = AddProblem(0, 39, this, keyText, L"", L"", L"");
            AddDetail(index, m_strMissingRefText + name);
            AddDetail(index, name);
            continue;
        }
        ScanMenuOrder(subPath, prefix + name + L"\\");
        UniqueHKey sub;
        if (OpenRegKey(HKEY_CURRENT_USER, subPath.c_str(), kScanWriteAccess, sub) != ERROR_SUCCESS) continue;
        std::vector<std::wstring> values;
        if (ListValueNames(sub.Get(), values) != 0) continue;
        int index = AddProblem(0, 38, this, keyText, L"", L"", L"");
        AddDetail(index, m_strEmptyKeyText + name);
        AddDetail(index, name);
    }
    return kStartMenuWalkDone;
}

int CStartMenu::ScanProgramsShortcuts(const std::wstring& folder) {
    // An unknown folder would make the listing start in the current folder.
    if (folder.empty()) return kStartMenuWalkDone;
    std::vector<std::wstring> files;
    ListShortcutFiles(folder, files);
    for (const std::wstring& file : files) {
        if (IsStopped()) return kScanStopped;
        if (!IsWritableFile(file)) continue;
        const std::wstring target = GetShortcutTarget(file);
        SetProgressText(L"Start Menu shortcut: " + file, false);
        if (target.empty()) continue;
        // Most shortcuts an installer puts into the Programs folders are advertised: their
        // target is a cached icon, and the shortcut works whether or not that is still there.
        if (IsAdvertisedShortcutTarget(target)) continue;
        // The shell resolves a link to a vanished target without complaint, so the target
        // itself is what is tested.
        if (!IsFileReferenceMissing(this, target, true, true, true, false, false, false, false)) continue;
        int index = AddProblem(0, kProblemTypeStartMenuShortcut, this, L"", L"", L"", L"");
        AddDetail(index, ShortcutDisplayName(file));
        AddDetail(index, file);
        AddDetail(index, target);
        AddDetail(index, GetStartMenuFolderLabel(file));
    }
    return kStartMenuWalkDone;
}

std::unique_ptr<CCategory> CreateStartMenuCategory() { return std::make_unique<CStartMenu>(); }
