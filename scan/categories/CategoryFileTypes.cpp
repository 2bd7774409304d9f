/*
 * Checks the top-level keys of HKEY_CLASSES_ROOT for references to keys and files that are gone,
 * and for keys with nothing in them. RunPass collects the key names of one view and sends each
 * through the same chain: the key itself, its class identifier, its verbs, its icon and its
 * context-menu handlers. On 64-bit Windows the 64-bit pass runs the 32-bit pass from its own end
 * and then sorts the findings of both. The verb and icon checks are free functions that take the
 * category to report to.
 */
#include "scan/categories/CategoryFileTypes.h"

#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryActiveX.h"

namespace {

const wchar_t kClassesRootPrefix[] = L"HKEY_CLASSES_ROOT\\";

bool EmptyKeysReported() { return SetChkSkipEmptyKeys == 0; }

// Extension keys count every value; ProgID and CLSID keys leave out a lone empty default.
bool IsEmptyKey(HKEY key, bool bAllValues) {
    std::vector<std::wstring> names;
    if (CCategory::ListSubKeys(key, names)) return false;
    int values = bAllValues ? CCategory::ListValueNames(key, names) : CCategory::ListValueNamesNoDefault(key, names);
    return values == 0;
}

std::wstring ExtensionLabel(const std::wstring& ext) { return ToUpper(ext) + L" file (*" + ext + L")"; }

std::wstring Description(const ClassesPass& pass, const std::wstring& name) {
    std::wstring desc;
    ReadClassesText(pass, name, L"", desc);
    return desc;
}

std::wstring DescriptionOrName(const ClassesPass& pass, const std::wstring& name) {
    std::wstring desc = Description(pass, name);
    return desc.empty() ? name : desc;
}

std::wstring CapitalisedVerb(const std::wstring& verb) {
    if (verb.empty()) return verb;
    return ToUpper(CharToString(verb[0])) + verb.substr(1);
}

}  // namespace

std::wstring CharToString(wchar_t c) { return c == L'\0' ? std::wstring() : std::wstring(1, c); }

bool HasDelegateExecute(const std::wstring& commandKey, bool b64BitView) {
    std::wstring text;
    bool read;
    if (IsWow64()) {
        read = b64BitView ? CCategory::ReadStringValue64(HKEY_CLASSES_ROOT, commandKey, L"DelegateExecute", text)
                          : CCategory::ReadStringValue32(HKEY_CLASSES_ROOT, commandKey, L"DelegateExecute", text);
    } else {
        read = CCategory::ReadStringValue(HKEY_CLASSES_ROOT, commandKey, L"DelegateExecute", text);
    }
    return read && !text.empty();
}

// commandKey is the path below HKEY_CLASSES_ROOT, such as txtfile\shell\open\command; name and
// verb serve the details of the report. If the command key opens, its command is judged; if it is
// absent, the verb key above it is judged instead.
void CheckShellVerbs(CCategory* pCategory, const ClassesPass& pass, const std::wstring& commandKey,
                     const std::wstring& name, const std::wstring& verb) {
    UniqueHKey key;
    LONG rc = OpenClassesKey(pass, commandKey, key);
    // A refused key is there but cannot be judged. Going on would treat it as absent.
    if (rc == ERROR_ACCESS_DENIED) return;
    if (rc == ERROR_SUCCESS) {
        key.Reset();
        // Since Vista a verb may be carried out by a COM object instead of its command.
        if (GetOSMajorVersion() > 5 && HasDelegateExecute(commandKey, pass.b64BitView)) return;
        std::wstring command;
        // False means the key could not be opened. A missing or empty command comes back as true
        // with empty text and is reported below, whatever the setting for empty keys.
        if (!ReadClassesText(pass, commandKey, L"", command)) return;
        std::wstring descOrName = DescriptionOrName(pass, name);
        if (!command.empty()) {
            std::wstring path = CommandLineToPath(command);
            // "%1" is the command of executable files themselves: the file being opened.
            if (path.compare(0, 2, L"%1") == 0) return;
            if (!IsFileReferenceMissing(pCategory, path, true, true, true, false, false, false, false)) return;
        }
        int index = pCategory->AddProblem(pass.b32Bit, kProblemTypeVerbCommand, pCategory, kClassesRootPrefix + commandKey,
                                          L"", command, L"");
        pCategory->AddDetail(index, descOrName);
        pCategory->AddDetail(index, CapitalisedVerb(verb));
        return;
    }

    // No command sub-key: the verb is broken only when it has nothing else that makes it
    // work (sub-keys such as DropTarget, or a display text that resolves).
    const std::wstring verbKey = CCategory::GetParentPath(commandKey);
    UniqueHKey verbHandle;
    if (OpenClassesKey(pass, verbKey, verbHandle) != ERROR_SUCCESS) return;
    std::vector<std::wstring> subKeys;
    bool broken = false;
    if (!CCategory::ListSubKeys(verbHandle.Get(), subKeys)) {
        std::wstring muiVerb;
        // The display text saves the verb only if it is a string of 1 to 258 characters, the
        // capacity of 259 less the terminator, and does not refer to a missing file.
        bool usable = QueryKeyText(verbHandle.Get(), L"MUIVerb", muiVerb, MAX_PATH - 1) && !muiVerb.empty() &&
                      !IsFileReferenceMissing(pCategory, muiVerb, true, true, true, false, false, false, false);
        broken = !usable;
    }
    verbHandle.Reset();
    // A verb without content counts as an empty key, so the setting for those can silence it; the
    // broken command above is not subject to it.
    if (!broken || !EmptyKeysReported()) return;
    int index = pCategory->AddProblem(pass.b32Bit, 22, pCategory, kClassesRootPrefix + verbKey, L"", L"", L"");
    pCategory->AddDetail(index, DescriptionOrName(pass, name));
    pCategory->AddDetail(index, CapitalisedVerb(verb));
    pCategory->AddDetail(index, CapitalisedVerb(CCategory::GetLastPathPart(commandKey)));
}

void CheckDefaultIcon(CCategory* pCategory, const ClassesPass& pass, const std::wstring& name) {
    const std::wstring path = name + L"\\DefaultIcon";
    {
        UniqueHKey key;
        // The handle only tests that the key exists and opens for writing. It is closed before the
        // reads below, which go by path.
        if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    }
    // The view is not part of this text, so the 64-bit and the 32-bit walk build the same one; the
    // duplicate test further down depends on that.
    const std::wstring keyText = kClassesRootPrefix + path;
    std::wstring icon;
    if (!ReadClassesText(pass, path, L"", icon) || icon.empty()) {
        int index = pCategory->AddProblem(pass.b32Bit, 18, pCategory, keyText, L"", L"", L"");
        pCategory->AddDetail(index, DescriptionOrName(pass, name));
        return;
    }
    std::wstring file = CommandLineToPath(icon);
    // "%1": the file shows its own icon.
    if (file == L"%1") return;
    if (!IsFileReferenceMissing(pCategory, file, true, true, true, false, false, false, false)) return;
    // The same icon key seen through both views is one fault.
    if (pCategory->HasProblem(keyText, 17)) return;
    int index = pCategory->AddProblem(pass.b32Bit, 17, pCategory, keyText, L"", icon, L"");
    pCategory->AddDetail(index, DescriptionOrName(pass, name));
}

int CFileTypes::Scan() {
    if (IsWow64()) return Scan64();
    return RunPass(SingleClassesPass());
}

int CFileTypes::Scan64() { return RunPass(Classes64Pass()); }

int CFileTypes::Scan32() { return RunPass(Classes32Pass()); }

int CFileTypes::RunPass(const ClassesPass& pass) {
    std::vector<std::wstring> names;
    {
        UniqueHKey root;
        // The names are gathered with read access and the handle is closed before the checks open
        // keys for writing. If the root cannot be opened, the list stays empty and the pass ends
        // without findings.
        if (OpenRegKey(HKEY_CLASSES_ROOT, nullptr, pass.ListAccess(), root) == ERROR_SUCCESS)
            ListSubKeys(root.Get(), names);
    }
    for (const std::wstring& name : names) {
        if (IsStopped()) return kScanStopped;
        SetProgressText(L"File Type: " + name, false);
        const bool bExtension = !name.empty() && name[0] == L'.';
        if (bExtension) {
            // False ends the work on this name: the extension key did not open or holds nothing to
            // check. CheckProgId gives no such answer, so other keys go through the remaining
            // checks in either case.
            if (!CheckExtension(pass, name)) continue;
        } else {
            CheckProgId(pass, name);
        }
        CheckClsidSubKey(pass, name);
        CheckShell(pass, name, bExtension);
        CheckDefaultIcon(this, pass, name);
        CheckHandlers(pass, name);
    }
    // The 32-bit pass leaves before the sort because it runs inside the 64-bit pass, which sorts
    // both sets of findings once.
    if (pass.view == KEY_WOW64_32KEY) return IsStopped() ? kScanStopped : kScanFinished;
    if (pass.view == KEY_WOW64_64KEY) Scan32();
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

bool CFileTypes::CheckExtension(const ClassesPass& pass, const std::wstring& name) {
    UniqueHKey key;
    if (OpenClassesKey(pass, name, key) != ERROR_SUCCESS) return false;
    std::wstring progId;
    bool read = ReadClassesText(pass, name, L"", progId);
    if (read && !progId.empty()) {
        // If .abc names abcfile, a two-view walk reports it only when abcfile is in neither view.
        // The result is true even then, since the extension's own subkeys still need checking.
        if (!ClassesKeyExists(pass, progId)) {
            int index = AddProblem(pass.b32Bit, 15, this, kClassesRootPrefix + name, L"", progId, L"");
            AddDetail(index, ExtensionLabel(name));
            AddDetail(index, name);
            AddDetail(index, kClassesRootPrefix + progId);
        }
        return true;
    }
    // Lacking a default text is no fault by itself: a subkey or any value, even an empty default,
    // keeps the extension in the walk.
    if (!IsEmptyKey(key.Get(), true)) return true;
    if (EmptyKeysReported()) {
        int index = AddProblem(pass.b32Bit, 16, this, kClassesRootPrefix + name, L"", L"", L"");
        AddDetail(index, ExtensionLabel(name));
    }
    return false;
}

void CFileTypes::CheckProgId(const ClassesPass& pass, const std::wstring& name) {
    UniqueHKey key;
    if (OpenClassesKey(pass, name, key) != ERROR_SUCCESS) return;
    std::wstring text;
    bool read = ReadClassesText(pass, name, L"", text);
    if (read && !text.empty()) return;
    if (!IsEmptyKey(key.Get(), false) || !EmptyKeysReported()) return;
    int index = AddProblem(pass.b32Bit, 16, this, kClassesRootPrefix + name, L"", L"", L"");
    AddDetail(index, ToUpper(name));
}

void CFileTypes::CheckClsidSubKey(const ClassesPass& pass, const std::wstring& name) {
    const std::wstring path = name + L"\\CLSID";
    UniqueHKey key;
    if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    std::wstring classId;
    if (!ReadClassesText(pass, path, L"", classId)) return;
    // Text that is neither empty nor a class identifier is left unreported.
    if (IsGuidString(classId)) {
        if (ClassesKeyExists(pass, L"CLSID\\" + classId)) return;
        int index = AddProblem(pass.b32Bit, 19, this, kClassesRootPrefix + path, L"", classId, L"");
        AddDetail(index, DescriptionOrName(pass, name));
        AddDetail(index, std::wstring(kClassesRootPrefix) + L"CLSID\\" + classId);
        return;
    }
    // An empty CLSID key is reported by the single walk alone; the two walks of 64-bit Windows
    // pass over it.
    if (!classId.empty() || !pass.bSingle) return;
    if (!IsEmptyKey(key.Get(), false) || !EmptyKeysReported()) return;
    int index = AddProblem(pass.b32Bit, 16, this, kClassesRootPrefix + path, L"", L"", L"");
    AddDetail(index, ToUpper(name));
}

// What happens to a shell key without verbs depends on its owner and the walk. Under an extension
// it goes to the general empty-key check; under another key the single walk reports it as type 22
// and the two-view walks pass over it.
void CFileTypes::CheckShell(const ClassesPass& pass, const std::wstring& name, bool bExtension) {
    const std::wstring shellPath = name + L"\\shell";
    std::vector<std::wstring> verbs;
    {
        UniqueHKey key;
        if (OpenClassesKey(pass, shellPath, key) != ERROR_SUCCESS) return;
        ListSubKeys(key.Get(), verbs);
    }
    if (!verbs.empty()) {
        for (const std::wstring& verb : verbs)
            CheckShellVerbs(this, pass, shellPath + L"\\" + verb + L"\\command", name, verb);
        return;
    }
    if (bExtension) {
        CheckEmptyKey(HKEY_CLASSES_ROOT, shellPath, pass.b64BitView, {}, true);
        return;
    }
    if (!pass.bSingle) return;
    std::wstring desc = Description(pass, name);
    int index = AddProblem(pass.b32Bit, 22, this, kClassesRootPrefix + shellPath, L"", L"", L"");
    AddDetail(index, desc.empty() ? shellPath : desc);
    AddDetail(index, L"shell");
    AddDetail(index, L"shell1");
}

void CFileTypes::CheckHandlers(const ClassesPass& pass, const std::wstring& name) {
    const std::wstring handlersPath = name + L"\\ShellEx\\ContextMenuHandlers";
    std::vector<std::wstring> handlers;
    {
        UniqueHKey key;
        if (OpenClassesKey(pass, handlersPath, key) != ERROR_SUCCESS) return;
        ListSubKeys(key.Get(), handlers);
    }
    for (const std::wstring& handler : handlers) {
        // A subkey may be named by the class identifier itself, and is then skipped. One with a
        // free name is followed through its default value, which is expected to hold the
        // identifier.
        if (!handler.empty() && handler[0] == L'{') continue;
        const std::wstring handlerPath = handlersPath + L"\\" + handler;
        std::wstring classId;
        // False means that the listed handler key did not open. A missing value reads as empty
        // text instead, fails the identifier test below and is passed over.
        if (!ReadClassesText(pass, handlerPath, L"", classId)) {
            int index = AddProblem(pass.b32Bit, 20, this, kClassesRootPrefix + handlerPath, L"", L"", L"");
            AddDetail(index, DescriptionOrName(pass, name));
            continue;
        }
        if (!IsGuidString(classId) || ClassesKeyExists(pass, L"CLSID\\" + classId)) continue;
        int index = AddProblem(pass.b32Bit, 19, this, kClassesRootPrefix + handlerPath, L"", classId, L"");
        AddDetail(index, DescriptionOrName(pass, name));
        AddDetail(index, std::wstring(kClassesRootPrefix) + L"CLSID\\" + classId);
    }
}

std::unique_ptr<CCategory> CreateFileTypesCategory() { return std::make_unique<CFileTypes>(); }
