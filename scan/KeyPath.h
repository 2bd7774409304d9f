// Problem keys begin with the full name of their root and a backslash. The names are
// compared with regard to case: "hkey_local_machine\..." is no key of ours.
#pragma once

#include <windows.h>

#include <string>

// The predefined root of one of the five names; null for any other text.
HKEY RootKeyFromName(const std::wstring& name);
// The full name of one of the five predefined roots; null for any other key.
const wchar_t* RootKeyName(HKEY root);
// The same five roots by their index, the order the repair's records store them in:
// 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS,
// 4 HKEY_CURRENT_CONFIG. -1 for any other name, null for any other index.
int RootIndexFromName(const std::wstring& name);
HKEY RootKeyAtIndex(int index);
// Splits a key at its first backslash. False (outputs untouched) when the key has no
// backslash, its root name is none of the five, or nothing follows the backslash (the
// root itself is never a finding).
bool SplitProblemKey(const std::wstring& key, HKEY& root, std::wstring& path);
