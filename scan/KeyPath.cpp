#include "scan/KeyPath.h"

namespace {

struct RootName {
    const wchar_t* name;
    HKEY root;
};

const RootName kRoots[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

}  // namespace

HKEY RootKeyFromName(const std::wstring& name) {
    for (const RootName& r : kRoots) {
        if (name == r.name) return r.root;
    }
    return nullptr;
}

const wchar_t* RootKeyName(HKEY root) {
    for (const RootName& r : kRoots) {
        if (root == r.root) return r.name;
    }
    return nullptr;
}

int RootIndexFromName(const std::wstring& name) {
    for (int i = 0; i < static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0])); ++i) {
        if (name == kRoots[i].name) return i;
    }
    return -1;
}

HKEY RootKeyAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(sizeof(kRoots) / sizeof(kRoots[0]))) return nullptr;
    return kRoots[index].root;
}

bool SplitProblemKey(const std::wstring& key, HKEY& root, std::wstring& path) {
    const size_t slash = key.find(L'\\');
    if (slash == std::wstring::npos) return false;
    // A root alone names no key below it: opening it opens the whole hive, and deleting it
    // as a finding would delete everything in that hive.
    if (slash + 1 >= key.size()) return false;
    HKEY found = RootKeyFromName(key.substr(0, slash));
    if (!found) return false;
    root = found;
    path = key.substr(slash + 1);
    return true;
}
