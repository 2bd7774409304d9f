// The shortcuts category (bit 0x80): shortcut files below five of the user's shell folders
// whose target is gone.
#pragma once

#include <string>

#include "scan/Category.h"

// Longer shortcut paths are not examined.
constexpr size_t kShortcutMaxPathChars = 225;

class CShortcuts : public CCategory {
public:
    CShortcuts() = default;
    ~CShortcuts() override = default;

    int Scan() override;
    int GetItemCount() override { return 0; }

    // Fills the five folders (lower-cased, with a trailing backslash) and drops every one
    // that contains another listed folder, so that no tree is listed twice.
    void CollectShortcutFolders();

    std::wstring m_strDesktop;
    std::wstring m_strCommonDesktop;
    std::wstring m_strAppData;
    std::wstring m_strLocalAppData;
    std::wstring m_strRecent;
};
