// Shared files: shared-file counters of files that are gone, and approved shell extensions
// whose class is not registered (entry type 33).
#pragma once

#include <string>

#include "scan/Category.h"

extern const std::wstring SharedDllsKeyPath;         // "...\CurrentVersion\SharedDLLs"
extern const std::wstring ApprovedShellExtKeyPath;   // "...\Shell Extensions\Approved"

class CSharedFiles : public CCategory {
public:
    CSharedFiles();
    ~CSharedFiles() override;

    int Scan() override;
    int GetItemCount() override { return 1; }

    // True when CLSID\<id> exists below HKEY_CLASSES_ROOT in either view. A class key that
    // exists but refuses to be opened counts as registered: every doubt keeps the entry.
    static bool IsClsidRegistered(const std::wstring& clsid);

private:
    int ScanSharedDlls(REGSAM view, int b32Bit);
    void ScanApprovedExtensions(REGSAM view, int b32Bit);
};

