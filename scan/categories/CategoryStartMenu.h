// The start-menu category (bit 0x400): ordering keys of folders that are gone or hold
// nothing, and Programs shortcuts whose target is gone.
#pragma once

#include <string>

#include "scan/Category.h"

// Below HKEY_CURRENT_USER.
constexpr const wchar_t* kMenuOrderKeyPath1 =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs";
constexpr const wchar_t* kMenuOrderKeyPath2 =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";

// What ScanMenuOrder and ScanProgramsShortcuts answer when they were not stopped.
constexpr int kStartMenuWalkDone = -1;

class CStartMenu : public CCategory {
public:
    // Looks up the two texts of its findings in the current language.
    CStartMenu();
    ~CStartMenu() override = default;

    int Scan() override;
    int GetItemCount() override { return 1; }

    // One level of ordering keys below HKEY_CURRENT_USER\keyPath, whose folder is prefix
    // below a Programs folder; kScanStopped or kStartMenuWalkDone.
    int ScanMenuOrder(const std::wstring& keyPath, const std::wstring& prefix);
    // The shortcut files of the folder tree; kScanStopped or kStartMenuWalkDone.
    int ScanProgramsShortcuts(const std::wstring& folder);

    std::wstring m_strCommonPrograms;
    std::wstring m_strPrograms;

private:
    std::wstring m_strEmptyKeyText;    // IDS_EMPTY_KEY_STARTMENU
    std::wstring m_strMissingRefText;  // IDS_INVALID_REF_STARTMENU
};

// The start-menu folder a shortcut lies in: the first folder below "\Programs\", or
// "<Root folder>".
std::wstring GetStartMenuFolderLabel(const std::wstring& linkPath);
