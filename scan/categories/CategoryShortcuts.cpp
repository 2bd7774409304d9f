#include "scan/categories/CategoryShortcuts.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryLinkFiles.h"

void CShortcuts::CollectShortcutFolders() {
    struct Folder {
        std::wstring* member;
        int csidl;
    };
    const Folder order[] = {{&m_strDesktop, CSIDL_DESKTOP},
                            {&m_strLocalAppData, CSIDL_LOCAL_APPDATA},
                            {&m_strAppData, CSIDL_APPDATA},
                            {&m_strRecent, CSIDL_RECENT},
                            {&m_strCommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY}};
    std::vector<std::wstring> collected;
    for (const Folder& f : order) {
        if (GetSpecialFolderPath(*f.member, f.csidl) && !f.member->empty() && f.member->back() != L'\\')
            *f.member += L'\\';
        MakeLower(*f.member);
        collected.push_back(*f.member);
    }
    std::wstring* const members[] = {&m_strDesktop, &m_strCommonDesktop, &m_strAppData, &m_strLocalAppData,
                                     &m_strRecent};
    for (const std::wstring& text : collected) {
        for (std::wstring* member : members) {
            if (member->empty()) continue;
            if (text.size() > member->size() && text.compare(0, member->size(), *member) == 0) member->clear();
        }
    }
}

int CShortcuts::Scan() {
    CollectShortcutFolders();
    std::vector<std::wstring> files;
    for (const std::wstring* folder : {&m_strLocalAppData, &m_strAppData, &m_strRecent, &m_strDesktop, &m_strCommonDesktop})
        ListShortcutFiles(*folder, files);

    // The shell's link object needs COM; the guard balances it on every way out.
    ScopedCoInitialize com;
    for (const std::wstring& file : files) {
        if (IsStopped()) return kScanStopped;
        if (file.size() > kShortcutMaxPathChars) continue;
        const std::wstring target = GetShortcutTarget(file);
        SetProgressText(L"Shortcut: " + file, false);
        if (target.empty()) continue;
        // Help-centre links, network targets, shell objects and advertised installer
        // shortcuts have no file of their own to find.
        if (StartsWithNoCase(target, L"hcp:")) continue;
        if (PathIsNetworkPathW(target.c_str())) continue;
        if (target.front() == L'{' && target.back() == L'}') continue;
        if (IsAdvertisedShortcutTarget(target)) continue;
        CSplitPath split(target);
        if (SetChkREmovableMedia != 0 &&
            GetFileReferenceSystemCalls().GetDriveType(split.m_strDrive + L"\\") != DRIVE_FIXED)
            continue;
        // The shell resolves a link to a vanished target without complaint, so the
        // target itself is what is tested.
        if (!IsFileReferenceMissing(this, target, true, true, true, false, false, false, false)) continue;
        if (IsExistingFolder(target)) continue;
        int index = AddProblem(0, kProblemTypeShortcut, this, file, L"", L"", L"");
        AddDetail(index, ShortcutDisplayName(file));
        AddDetail(index, file);
        AddDetail(index, target);
    }
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateShortcutsCategory() { return std::make_unique<CShortcuts>(); }
