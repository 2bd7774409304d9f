// Start-up entries (category bit 0x800): the values of the Run and Run- keys of the machine
// and of the user. A value whose text is empty or names a missing file is reported as
// entry type 41; its repair deletes the value.
#pragma once

#include <windows.h>

#include <string>

#include "scan/Category.h"

// The keys whose values start programs when a user logs on.
extern const wchar_t* const kRunKeyPath;       // Software\Microsoft\Windows\CurrentVersion\Run
extern const wchar_t* const kRunMinusKeyPath;  // Software\Microsoft\Windows\CurrentVersion\Run-

// The entry type of a start-up value that is empty or names a missing file.
constexpr int kStartupEntryType = 41;
// A start-up value is examined only when its text fits this many characters with its
// terminating null.
constexpr DWORD kStartupValueChars = 260;

class CStartup : public CCategory {
public:
    CStartup() = default;
    ~CStartup() override;

    // 1 when it ran to its end, 2 when it ended on the stop request.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // One pass over a key under HKEY_LOCAL_MACHINE (bMachine) or HKEY_CURRENT_USER in the
    // process's own view (32-bit Windows). 2 at once on the stop request, otherwise 1.
    int CheckRunKey(bool bMachine, const std::wstring& keyPath);
    // The same on 64-bit Windows: under HKEY_LOCAL_MACHINE the 64-bit view and then the
    // 32-bit view; under HKEY_CURRENT_USER one pass without a view bit.
    int CheckRunKeyViews(bool bMachine, const std::wstring& keyPath);

private:
    int CheckRunKeyPass(bool bMachine, const std::wstring& keyPath, REGSAM viewBit, int b32Bit);
};
