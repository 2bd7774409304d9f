// Installed software: incomplete or broken uninstall entries (35, 36), uninstall entries
// whose files are gone (36, 42), cache entries of programs no longer listed (35), installer
// folders that are gone (36) and installer data naming files that are gone (42).
#pragma once

#include <string>

#include "scan/Category.h"

extern const std::wstring UninstallKeyPath;         // "SOFTWARE\...\CurrentVersion\Uninstall"
extern const std::wstring ArpCacheKeyPath;          // "...\App Management\ARPCache"
extern const std::wstring InstallerFoldersKeyPath;  // "Software\...\Installer\Folders"
extern const std::wstring InstallerKeyPath;         // "Installer" below HKEY_CLASSES_ROOT

class CSoftware : public CCategory {
public:
    CSoftware();
    ~CSoftware() override;

    int Scan() override;
    int GetItemCount() override { return 1; }

    // One pass per registry view; 2 when a stop was seen inside, otherwise 1.
    virtual int ScanArpCache();
    virtual int ScanInstallerFolders();
    // Walks root\path and everything below it (b64BitView picks the view under WOW64).
    // 2 when stopped, otherwise 1.
    virtual int ScanInstallerKey(HKEY root, const std::wstring& path, std::wstring rootName, bool b64BitView);

    // True when HKLM\keyPath opens for reading in the view and has a subkey.
    static bool HasSubkeys(REGSAM view, std::wstring keyPath);

private:
    int ScanUninstall(REGSAM view, int b32Bit);
    void CheckUninstallEntry(const std::wstring& name, REGSAM view, int b32Bit);
    // True only when the Uninstall entry of that name is definitely absent from every view.
    static bool IsUninstallEntryGone(const std::wstring& name);
};

// A finding of one installer folder: entry type 36 on the installer folders key, the folder
// in the value name. Its repair deletes that one value, never the Folders key, which holds
// the folders of every other installed program.
bool IsInstallerFolderProblem(const CProblem& problem);

