/*
 * Turns the settings of one walk into the registry calls that the COM and file-type checks make. A
 * ClassesPass comes from one of three factories; its view bit goes into the access masks it builds
 * and also picks the text reader, so keys and values are seen in the same view. The last three
 * helpers work on a handle the caller has already opened and need no pass.
 */
#include "scan/categories/CategoryClassesPass.h"

#include <vector>

#include "scan/Category.h"

REGSAM ClassesPass::WriteAccess() const { return kScanWriteAccess | view; }
REGSAM ClassesPass::ListAccess() const { return kScanReadAccess | view; }

ClassesPass SingleClassesPass() { return ClassesPass{}; }

ClassesPass Classes64Pass() {
    ClassesPass pass;
    pass.view = KEY_WOW64_64KEY;
    pass.b32Bit = 0;
    pass.bBothViews = true;
    pass.b64BitView = true;
    pass.bSingle = false;
    return pass;
}

ClassesPass Classes32Pass() {
    ClassesPass pass;
    pass.view = KEY_WOW64_32KEY;
    pass.b32Bit = 1;
    pass.bBothViews = true;
    pass.b64BitView = false;
    pass.bSingle = false;
    return pass;
}

LONG OpenClassesKey(const ClassesPass& pass, const std::wstring& path, UniqueHKey& out) {
    return OpenRegKey(HKEY_CLASSES_ROOT, path.c_str(), pass.WriteAccess(), out);
}

bool ReadClassesText(const ClassesPass& pass, const std::wstring& path, const std::wstring& valueName,
                     std::wstring& out) {
    // The single walk has no view bit and takes the plain reader. The other two are told apart by
    // the bit, and what is not 32-bit is read as 64-bit.
    if (pass.bSingle) return CCategory::ReadStringValue(HKEY_CLASSES_ROOT, path, valueName, out);
    if (pass.view == KEY_WOW64_32KEY) return CCategory::ReadStringValue32(HKEY_CLASSES_ROOT, path, valueName, out);
    return CCategory::ReadStringValue64(HKEY_CLASSES_ROOT, path, valueName, out);
}

namespace {

bool ExistsInView(const std::wstring& path, REGSAM view) {
    UniqueHKey key;
    LONG rc = OpenRegKey(HKEY_CLASSES_ROOT, path.c_str(), kScanWriteAccess | view, key);
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

}  // namespace

bool ClassesKeyExists(const ClassesPass& pass, const std::wstring& path) {
    if (!pass.bBothViews) return ExistsInView(path, pass.view);
    // A class registered only for 32-bit programs still satisfies a reference met in the 64-bit
    // view.
    return ExistsInView(path, KEY_WOW64_64KEY) || ExistsInView(path, KEY_WOW64_32KEY);
}

bool QueryKeyText(HKEY key, const std::wstring& valueName, std::wstring& out, DWORD capacity) {
    out.clear();
    if (!key || capacity == 0) return false;
    std::vector<wchar_t> buffer(capacity, L'\0');
    DWORD type = 0;
    // The API counts bytes: the default capacity of 260 gives 520, room for 259 characters and the
    // terminator.
    DWORD bytes = capacity * sizeof(wchar_t);
    LONG rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (rc != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // The data must end in its own terminator; a value written without one is refused
    // rather than read past.
    if (bytes < sizeof(wchar_t) || bytes % sizeof(wchar_t) != 0) return false;
    size_t chars = bytes / sizeof(wchar_t);
    if (buffer[chars - 1] != L'\0') return false;
    // Copying stops at the first null, so text after an embedded null is dropped.
    out.assign(buffer.data());
    return true;
}

DWORD CountKeyValues(HKEY key) {
    DWORD values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return 0;
    return values;
}

bool KeyHasSubKeys(HKEY key) {
    DWORD subKeys = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return false;
    return subKeys > 0;
}
