// What makes two findings the same for the duplicate test: the 32-bit flag, the key (a key
// under HKEY_CLASSES_ROOT counts as the same key under HKEY_LOCAL_MACHINE\SOFTWARE\Classes),
// the value name, the value data and the alternate key, each without regard to case.
#pragma once

#include <string>

class CProblem;

// The problem's fields in one comparable text; empty when the key is empty (a finding
// without a key is never a duplicate, nor the duplicate of one).
std::wstring DuplicateKeyOf(const CProblem& problem);
