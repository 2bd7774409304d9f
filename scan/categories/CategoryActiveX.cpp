#include "scan/categories/CategoryActiveX.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"

namespace {

const wchar_t kClassesRootPrefix[] = L"HKEY_CLASSES_ROOT\\";
const wchar_t kWowClassesRootPrefix[] = L"HKEY_CLASSES_ROOT\\Wow6432Node\\";

// The subkeys of a class key that name its code, in the order they are examined.
const wchar_t* const kServerKinds[] = {L"InprocServer32", L"InprocServer",    L"LocalServer32",
                                       L"LocalServer",    L"InprocHandler32", L"InprocHandler"};

const std::vector<std::wstring>& TypeLibFragments() {
    static const std::vector<std::wstring> fragments = {L"\\win32", L"\\win64", L"\\helpdir"};
    return fragments;
}

// CheckEmptyKey compares the lower-cased path, so every fragment is kept lower-case; the
// viewer kind is written the way the registry spells it elsewhere and folded here.
const std::vector<std::wstring>& InterfaceFragments() {
    static const std::vector<std::wstring> fragments = {L"\\proxystubclsid", L"\\proxystubclsid32", L"\\typelib",
                                                        ToLower(L"OLEViewerIViewerCLSID")};
    return fragments;
}

struct InterfaceRef {
    const wchar_t* kind;
    bool bClass;  // names a class (else a type library)
};
const InterfaceRef kInterfaceRefs[] = {{L"ProxyStubClsid", true},
                                       {L"ProxyStubClsid32", true},
                                       {L"TypeLib", false},
                                       {L"OLEViewerIViewerCLSID", true}};

std::wstring ClassPath(const std::wstring& classId) { return L"CLSID\\" + classId; }

bool EmptyKeysReported() { return SetChkSkipEmptyKeys == 0; }

// No subkeys, and no values or a lone value while the default text is empty.
bool IsLenientEmpty(HKEY key, const std::wstring& defaultText) {
    std::vector<std::wstring> names;
    if (CCategory::ListSubKeys(key, names)) return false;
    int values = CCategory::ListValueNames(key, names);
    return values == 0 || (values == 1 && defaultText.empty());
}

enum class Section { Classes, AppIds, TypeLibs, Interfaces };

// The 32-bit walk says so in its progress texts.
const wchar_t* ProgressPrefix(const ClassesPass& pass, Section section) {
    static const wchar_t* const own[] = {L"CLSID: ", L"AppID: ", L"TypeLib: ", L"Interface: "};
    static const wchar_t* const wow[] = {L"Wow6432Node\\CLSID: ", L"Wow6432Node\\AppID: ", L"Wow6432Node\\TypeLib: ",
                                         L"Wow6432Node\\Interface: "};
    const int i = static_cast<int>(section);
    return pass.view == KEY_WOW64_32KEY ? wow[i] : own[i];
}

}  // namespace

bool IsGuidString(std::wstring text) {
    if (text.empty()) return false;
    return text.front() == L'{' || text.back() == L'}';
}

int CActiveX::Scan() {
    if (IsWow64()) return Scan64();
    int result = RunSections(SingleClassesPass());
    if (result == kScanStopped) return kScanStopped;
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CActiveX::Scan64() {
    if (RunSections(Classes64Pass()) == kScanStopped) return kScanStopped;
    Scan32();
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CActiveX::Scan32() {
    if (RunSections(Classes32Pass()) == kScanStopped) return kScanStopped;
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CActiveX::RunSections(const ClassesPass& pass) {
    if (ScanClasses(pass) == kScanStopped) return kScanStopped;
    if (ScanAppIds(pass) == kScanStopped) return kScanStopped;
    if (ScanTypeLibs(pass) == kScanStopped) return kScanStopped;
    if (ScanInterfaces(pass) == kScanStopped) return kScanStopped;
    return kScanFinished;
}

// ---- classes ----

void CActiveX::ReportEmptyClassKey(const ClassesPass& pass, const std::wstring& classId, const std::wstring& sub,
                                   const std::wstring& text, const std::wstring& descOrId) {
    if (!EmptyKeysReported()) return;
    int index = AddProblem(pass.b32Bit, kProblemTypeEmptyKey, this, kClassesRootPrefix + ClassPath(classId) + L"\\" + sub,
                           L"", text, L"");
    AddDetail(index, descOrId);
    AddDetail(index, sub);
}

int CActiveX::ScanClasses(const ClassesPass& pass) {
    std::vector<std::wstring> classIds;
    {
        UniqueHKey top;
        if (OpenRegKey(HKEY_CLASSES_ROOT, L"CLSID", pass.ListAccess(), top) != ERROR_SUCCESS) return kScanFinished;
        if (!ListSubKeys(top.Get(), classIds)) return kScanFinished;
    }
    for (const std::wstring& classId : classIds) {
        SetProgressText(ProgressPrefix(pass, Section::Classes) + classId, false);
        const std::wstring classPath = ClassPath(classId);

        for (const wchar_t* kind : kServerKinds) {
            if (IsStopped()) return kScanStopped;
            const std::wstring kindPath = classPath + L"\\" + kind;
            UniqueHKey key;
            if (OpenClassesKey(pass, kindPath, key) != ERROR_SUCCESS) continue;
            std::wstring text;
            bool read = ReadClassesText(pass, kindPath, L"", text);
            if (read && !text.empty()) {
                // The 64-bit walk keeps an in-process server in its own view: a 64-bit DLL
                // lives in the native system folder and only there.
                bool ownView = pass.view == KEY_WOW64_64KEY && wcscmp(kind, L"InprocServer32") == 0;
                if (IsFileReferenceMissing(this, text, true, true, true, ownView, ownView, false, false)) {
                    std::wstring desc;
                    if (ReadClassesText(pass, classPath, L"", desc)) {
                        int index = AddProblem(pass.b32Bit, 0, this, kClassesRootPrefix + kindPath, L"", text, L"");
                        AddDetail(index, desc.empty() ? classId : desc);
                        AddDetail(index, kind);
                    }
                }
                continue;
            }
            if (IsLenientEmpty(key.Get(), text)) {
                std::wstring desc;
                ReadClassesText(pass, classPath, L"", desc);
                ReportEmptyClassKey(pass, classId, kind, text, desc.empty() ? classId : desc);
            }
        }

        CheckClassAppId(pass, classId);
        CheckClassProgId(pass, classId);
        CheckClassTypeLib(pass, classId);
        CheckClassIcon(pass, classId);
        CheckClassHandlers(pass, classId);
        CheckClassToolboxBitmap(pass, classId);
    }
    return kScanFinished;
}

void CActiveX::CheckClassAppId(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring classPath = ClassPath(classId);
    UniqueHKey key;
    if (OpenClassesKey(pass, classPath, key) != ERROR_SUCCESS) return;
    key.Reset();
    std::wstring appId, desc;
    ReadClassesText(pass, classPath, L"AppID", appId);
    bool descRead = ReadClassesText(pass, classPath, L"", desc);
    if (!descRead || appId.empty()) return;
    if (ClassesKeyExists(pass, L"AppID\\" + appId)) return;
    int index = AddProblem(pass.b32Bit, 2, this, kClassesRootPrefix + classPath, L"AppID", appId, L"");
    AddDetail(index, desc);
}

void CActiveX::CheckClassProgId(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring path = ClassPath(classId) + L"\\ProgID";
    UniqueHKey key;
    if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    std::wstring text;
    ReadClassesText(pass, path, L"", text);
    if (!IsLenientEmpty(key.Get(), text)) return;
    std::wstring desc;
    ReadClassesText(pass, ClassPath(classId), L"", desc);
    ReportEmptyClassKey(pass, classId, L"ProgID", text, desc.empty() ? classId : desc);
}

void CActiveX::CheckClassTypeLib(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring path = ClassPath(classId) + L"\\TypeLib";
    UniqueHKey key;
    if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    key.Reset();
    std::wstring libId;
    if (!ReadClassesText(pass, path, L"", libId) || libId.empty() || !IsGuidString(libId)) return;
    if (ClassesKeyExists(pass, L"TypeLib\\" + libId)) return;
    std::wstring desc;
    ReadClassesText(pass, ClassPath(classId), L"", desc);
    int index = AddProblem(pass.b32Bit, 3, this, kClassesRootPrefix + path, L"", libId, L"");
    AddDetail(index, desc);
}

void CActiveX::CheckClassIcon(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring path = ClassPath(classId) + L"\\DefaultIcon";
    UniqueHKey key;
    if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    key.Reset();
    std::wstring icon;
    bool read = ReadClassesText(pass, path, L"", icon);
    if (read && !icon.empty()) {
        // Icon files are tested only where the view of the icon path is the process's own.
        if (pass.bSingle && IsFileReferenceMissing(this, icon, true, true, true, false, false, false, false)) {
            std::wstring desc;
            if (ReadClassesText(pass, ClassPath(classId), L"", desc)) {
                int index = AddProblem(pass.b32Bit, 0, this, kClassesRootPrefix + path, L"", icon, L"");
                AddDetail(index, desc.empty() ? classId : desc);
                AddDetail(index, L"DefaultIcon");
            }
        }
        return;
    }
    std::wstring desc;
    ReadClassesText(pass, ClassPath(classId), L"", desc);
    int index = AddProblem(pass.b32Bit, 4, this, kClassesRootPrefix + path, L"", L"", L"");
    AddDetail(index, desc.empty() ? classId : desc);
}

void CActiveX::CheckClassHandlers(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring handlersPath = ClassPath(classId) + L"\\ShellEx\\ContextMenuHandlers";
    std::vector<std::wstring> handlers;
    {
        UniqueHKey key;
        if (OpenClassesKey(pass, handlersPath, key) != ERROR_SUCCESS) return;
        ListSubKeys(key.Get(), handlers);
    }
    if (handlers.empty()) return;
    std::wstring desc;
    ReadClassesText(pass, ClassPath(classId), L"", desc);
    const bool wow = pass.view == KEY_WOW64_32KEY;
    for (const std::wstring& handler : handlers) {
        const std::wstring handlerPath = handlersPath + L"\\" + handler;
        if (!handler.empty() && handler.front() == L'{') {
            if (ClassesKeyExists(pass, ClassPath(handler))) continue;
            // A handler named by its class id is a registration of the 32-bit side's own
            // tree, so its 32-bit texts say where it lives.
            int index = AddProblem(pass.b32Bit, 5, this, (wow ? kWowClassesRootPrefix : kClassesRootPrefix) + handlerPath,
                                   L"", L"", L"");
            AddDetail(index, desc);
            AddDetail(index, std::wstring(wow ? kWowClassesRootPrefix : kClassesRootPrefix) + L"CLSID\\" + handler);
            AddDetail(index, handler);
            continue;
        }
        std::wstring target;
        if (!ReadClassesText(pass, handlerPath, L"", target)) continue;
        if (target.empty() || target.front() != L'{') continue;
        if (ClassesKeyExists(pass, ClassPath(target))) continue;
        int index = AddProblem(pass.b32Bit, 5, this, kClassesRootPrefix + handlerPath, L"", L"", L"");
        AddDetail(index, desc);
        AddDetail(index, std::wstring(kClassesRootPrefix) + L"CLSID\\" + target);
        AddDetail(index, target);
    }
}

void CActiveX::CheckClassToolboxBitmap(const ClassesPass& pass, const std::wstring& classId) {
    const std::wstring path = ClassPath(classId) + L"\\ToolboxBitmap32";
    UniqueHKey key;
    if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
    std::wstring text;
    bool read = ReadClassesText(pass, path, L"", text);
    std::wstring desc;
    if (read && !text.empty()) {
        if (!IsFileReferenceMissing(this, text, true, true, true, false, false, false, false)) return;
        if (!ReadClassesText(pass, ClassPath(classId), L"", desc)) return;
        int index = AddProblem(pass.b32Bit, kProblemTypeDeepScanLM, this, kClassesRootPrefix + path, L"", text, L"");
        AddDetail(index, desc.empty() ? classId : desc);
        AddDetail(index, L"ToolboxBitmap32");
        return;
    }
    if (!IsLenientEmpty(key.Get(), text)) return;
    if (!ReadClassesText(pass, ClassPath(classId), L"", desc)) return;
    ReportEmptyClassKey(pass, classId, L"ToolboxBitmap32", text, desc.empty() ? classId : desc);
}

// ---- application entries ----

int CActiveX::ScanAppIds(const ClassesPass& pass) {
    std::vector<std::wstring> names;
    {
        UniqueHKey top;
        if (OpenRegKey(HKEY_CLASSES_ROOT, L"AppID", pass.ListAccess(), top) != ERROR_SUCCESS) return kScanFinished;
        if (!ListSubKeys(top.Get(), names)) return kScanFinished;
    }
    const bool wow = pass.view == KEY_WOW64_32KEY;
    for (const std::wstring& name : names) {
        if (IsStopped()) return kScanStopped;
        if (!name.empty() && name.front() == L'{') continue;
        SetProgressText(ProgressPrefix(pass, Section::AppIds) + name, false);
        const std::wstring path = L"AppID\\" + name;
        std::wstring appId;
        {
            UniqueHKey key;
            if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) continue;
            if (!QueryKeyText(key.Get(), L"AppID", appId) || appId.empty()) continue;
        }
        if (ClassesKeyExists(pass, L"AppID\\" + appId)) continue;
        int index = AddProblem(pass.b32Bit, 6, this, (wow ? kWowClassesRootPrefix : kClassesRootPrefix) + path, L"AppID",
                               appId, L"");
        AddDetail(index, name);
    }
    return kScanFinished;
}

// ---- type libraries ----

int CActiveX::ScanTypeLibs(const ClassesPass& pass) {
    std::vector<std::wstring> libIds;
    {
        UniqueHKey top;
        if (OpenRegKey(HKEY_CLASSES_ROOT, L"TypeLib", pass.ListAccess(), top) != ERROR_SUCCESS) return kScanFinished;
        if (!ListSubKeys(top.Get(), libIds)) return kScanFinished;
    }
    for (const std::wstring& libId : libIds) {
        SetProgressText(ProgressPrefix(pass, Section::TypeLibs) + libId, false);
        const std::wstring libPath = L"TypeLib\\" + libId + L"\\";
        CheckEmptyKey(HKEY_CLASSES_ROOT, libPath, pass.b64BitView, TypeLibFragments(), true);

        std::vector<std::wstring> versions;
        {
            UniqueHKey key;
            if (OpenClassesKey(pass, libPath, key) != ERROR_SUCCESS) continue;
            if (!ListSubKeys(key.Get(), versions)) continue;
        }
        for (const std::wstring& version : versions) {
            std::vector<std::wstring> locales;
            {
                UniqueHKey key;
                if (OpenClassesKey(pass, libPath + version + L"\\", key) == ERROR_SUCCESS)
                    ListSubKeys(key.Get(), locales);
            }
            if (!locales.empty()) {
                if (ScanTypeLibFiles(pass, libId, version, locales, L"win32") == kScanStopped) return kScanStopped;
                if (!pass.bSingle &&
                    ScanTypeLibFiles(pass, libId, version, locales, L"win64") == kScanStopped)
                    return kScanStopped;
            }
            CheckTypeLibHelpDir(pass, libId, version);
        }
    }
    return kScanFinished;
}

int CActiveX::ScanTypeLibFiles(const ClassesPass& pass, const std::wstring& libId, const std::wstring& version,
                               const std::vector<std::wstring>& locales, const wchar_t* platform) {
    const std::wstring versionPath = L"TypeLib\\" + libId + L"\\" + version;
    for (const std::wstring& locale : locales) {
        if (IsStopped()) return kScanStopped;
        const std::wstring path = versionPath + L"\\" + locale + L"\\" + platform;
        {
            UniqueHKey key;
            if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) continue;
        }
        std::wstring text;
        if (!ReadClassesText(pass, path, L"", text)) continue;
        std::wstring libName;
        ReadClassesText(pass, versionPath, L"", libName);
        int type = 9;
        if (!text.empty()) {
            std::wstring file = CommandLineToPath(text);
            wchar_t buffer[MAX_PATH] = {};
            // A bare name found on the search path is taken as present whatever the
            // broader test would say.
            if (CopyToBuffer(file, buffer, MAX_PATH) && PathFindOnPathW(buffer, nullptr)) continue;
            if (!IsFileReferenceMissing(this, file, true, true, true, false, false, false, false)) continue;
            type = 7;
        }
        int index = AddProblem(pass.b32Bit, type, this, kClassesRootPrefix + path, L"", text, L"");
        AddDetail(index, libName);
        AddDetail(index, FormatString(L"%s\\%s\\%s", version.c_str(), locale.c_str(), platform));
    }
    return kScanFinished;
}

void CActiveX::CheckTypeLibHelpDir(const ClassesPass& pass, const std::wstring& libId, const std::wstring& version) {
    const std::wstring versionPath = L"TypeLib\\" + libId + L"\\" + version;
    const std::wstring path = versionPath + L"\\HELPDIR";
    DWORD values = 0;
    {
        UniqueHKey key;
        if (OpenClassesKey(pass, path, key) != ERROR_SUCCESS) return;
        std::vector<std::wstring> names;
        values = static_cast<DWORD>(ListValueNames(key.Get(), names));
    }
    if (values > 1) return;
    std::wstring text;
    if (values == 1 && !ReadClassesText(pass, path, L"", text)) return;
    std::wstring libName;
    if (text.empty()) {
        ReadClassesText(pass, versionPath, L"", libName);
        int index = AddProblem(pass.b32Bit, 8, this, kClassesRootPrefix + path, L"", L"", L"");
        AddDetail(index, libName);
        AddDetail(index, version + L"\\HELPDIR");
        return;
    }
    std::wstring folder = CommandLineToPath(text);
    if (IsExistingFolder(folder)) return;
    if (!IsFileReferenceMissing(this, folder, true, true, true, false, false, false, false)) return;
    ReadClassesText(pass, versionPath, L"", libName);
    int index = AddProblem(pass.b32Bit, 10, this, kClassesRootPrefix + path, L"", text, L"");
    AddDetail(index, libName.empty() ? libId : libName);
    AddDetail(index, version + L"\\HELPDIR");
}

// ---- interfaces ----

int CActiveX::ScanInterfaces(const ClassesPass& pass) {
    std::vector<std::wstring> ids;
    {
        UniqueHKey top;
        if (OpenRegKey(HKEY_CLASSES_ROOT, L"Interface", pass.ListAccess(), top) != ERROR_SUCCESS) return kScanFinished;
        if (!ListSubKeys(top.Get(), ids)) return kScanFinished;
    }
    for (const std::wstring& id : ids) {
        SetProgressText(ProgressPrefix(pass, Section::Interfaces) + id, false);
        const std::wstring path = L"Interface\\" + id;
        if (!id.empty()) CheckEmptyKey(HKEY_CLASSES_ROOT, path, pass.b64BitView, InterfaceFragments(), true);
        for (const InterfaceRef& ref : kInterfaceRefs) {
            if (IsStopped()) return kScanStopped;
            const std::wstring refPath = path + L"\\" + ref.kind;
            std::wstring target;
            {
                UniqueHKey key;
                if (OpenClassesKey(pass, refPath, key) != ERROR_SUCCESS) continue;
                if (!QueryKeyText(key.Get(), L"", target) || target.empty()) continue;
            }
            if (ClassesKeyExists(pass, (ref.bClass ? L"CLSID\\" : L"TypeLib\\") + target)) continue;
            std::wstring name;
            {
                UniqueHKey key;
                if (OpenClassesKey(pass, path, key) == ERROR_SUCCESS) QueryKeyText(key.Get(), L"", name);
            }
            int index = AddProblem(pass.b32Bit, ref.bClass ? 11 : 12, this, kClassesRootPrefix + refPath, L"", target, L"");
            AddDetail(index, name);
        }
    }
    return kScanFinished;
}

std::unique_ptr<CCategory> CreateActiveXCategory() { return std::make_unique<CActiveX>(); }
