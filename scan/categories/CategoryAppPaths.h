// Application paths: App Paths entries and programs' shell commands that name a program
// file which is gone (13), App Paths entries without any value (14) and empty ones (1).
#pragma once

#include <string>

#include "scan/Category.h"

extern const std::wstring AppPathsKeyPath;      // "SOFTWARE\...\CurrentVersion\App Paths"
extern const std::wstring ApplicationsKeyPath;  // "SOFTWARE\Classes\Applications" (HKLM)
constexpr int kProblemTypeAppPathNoValue = 14;

class CAppPaths : public CCategory {
public:
    CAppPaths();
    ~CAppPaths() override;

    int Scan() override;
    int GetItemCount() override { return 1; }

    // The App Paths pass in one view; with true, on 64-bit Windows, the whole rest of the
    // scan too. 1 finished, 2 stopped.
    int ScanView(bool b64BitView);
    // The shell commands of the registered applications in one view; 2 when stopped.
    int ScanApplicationsKey(bool b64BitView);

private:
    int ScanAppPathsRoot(HKEY root, const wchar_t* rootName, REGSAM view, int b32Bit);
    void CheckAppPathEntry(HKEY root, const wchar_t* rootName, const std::wstring& name, REGSAM view, int b32Bit);
    void TestCommand(const std::wstring& problemKey, const std::wstring& command, const std::wstring& data,
                     const std::wstring& detail, int nEntryType, int b32Bit);
};

