// One walk of the COM and file-type categories over HKEY_CLASSES_ROOT in one registry view:
// the single walk of 32-bit Windows, or the 64-bit and the 32-bit walk of 64-bit Windows.
// The two categories differ in what they look at, not in how a view is read, so the view
// rules live here once.
#pragma once

#include <windows.h>

#include <string>

#include "framework/RegView.h"

struct ClassesPass {
    REGSAM view = 0;          // view bit added to every access mask (0, 0x100 or 0x200)
    int b32Bit = 0;           // 32-bit flag of the entries the walk reports
    bool bBothViews = false;  // a referenced key counts as missing only when absent from both views
    bool b64BitView = false;  // the 64-bit-view argument of CheckEmptyKey and HasDelegateExecute
    bool bSingle = true;      // the walk of 32-bit Windows

    REGSAM WriteAccess() const;  // KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY + view
    REGSAM ListAccess() const;   // KEY_READ + view
};

ClassesPass SingleClassesPass();
ClassesPass Classes64Pass();
ClassesPass Classes32Pass();

// Opens HKEY_CLASSES_ROOT\path for writing in the walk's view; the owner is empty on failure.
// Returns the system code.
LONG OpenClassesKey(const ClassesPass& pass, const std::wstring& path, UniqueHKey& out);
// The string reader of the walk's view on HKEY_CLASSES_ROOT\path (CCategory's readers): true
// when the key opened; out is the trimmed text, empty for a missing or non-string value.
bool ReadClassesText(const ClassesPass& pass, const std::wstring& path, const std::wstring& valueName,
                     std::wstring& out);
// A referenced key of HKEY_CLASSES_ROOT exists when it opens for writing or the opening is
// refused (ERROR_ACCESS_DENIED); in the two-view walks both views are tried.
bool ClassesKeyExists(const ClassesPass& pass, const std::wstring& path);

// Queries one string value of an open key into a buffer of capacity characters (terminator
// included). False, out emptied, when the value is missing, not REG_SZ / REG_EXPAND_SZ,
// stored without its terminating null, or too long for the buffer.
bool QueryKeyText(HKEY key, const std::wstring& valueName, std::wstring& out, DWORD capacity = MAX_PATH);
// The number of values of an open key; 0 when it cannot be asked.
DWORD CountKeyValues(HKEY key);
// True when an open key has at least one subkey.
bool KeyHasSubKeys(HKEY key);
