#include "scan/categories/CategoryAppPaths.h"

#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/Problem.h"
#include "scan/categories/CategoryRegValues.h"

const std::wstring AppPathsKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::wstring ApplicationsKeyPath = L"SOFTWARE\\Classes\\Applications";

namespace {

constexpr size_t kAppPathTextChars = 260;
const wchar_t kShellKeyName[] = L"SHELL";
const wchar_t kVerbCommandFormat[] = L"shell\\%s\\command";
const wchar_t kCommandSuffix[] = L"\\command";
const wchar_t kPathValueName[] = L"path";
const wchar_t kAppPathsProgress[] = L"Application Paths: ";

std::wstring JoinKey(const std::wstring& path, const std::wstring& name) {
    return FormatString(L"%s\\%s", path.c_str(), name.c_str());
}

}  // namespace

CAppPaths::CAppPaths() = default;
CAppPaths::~CAppPaths() = default;

void CAppPaths::TestCommand(const std::wstring& problemKey, const std::wstring& command, const std::wstring& data,
                            const std::wstring& detail, int nEntryType, int b32Bit) {
    if (!IsFileReferenceMissing(this, CommandLineToPath(command), false, false, true, false, false, false, false))
        return;
    int index = AddProblem(b32Bit, nEntryType, this, problemKey, std::wstring(), data, std::wstring());
    AddDetail(index, detail);
}

void CAppPaths::CheckAppPathEntry(HKEY root, const wchar_t* rootName, const std::wstring& name, REGSAM view,
                                  int b32Bit) {
    const std::wstring entryPath = JoinKey(AppPathsKeyPath, name);
    UniqueHKey key;
    if (OpenRegKey(root, entryPath.c_str(), kScanWriteAccess | view, key) != ERROR_SUCCESS) return;
    const std::wstring problemKey = std::wstring(rootName) + L"\\" + entryPath;

    std::wstring text;
    const LONG rc = QueryBoundedString(key.Get(), L"", kAppPathTextChars, text);
    if (rc == ERROR_SUCCESS && !text.empty()) {
        TestCommand(problemKey, text, text, name, kProblemTypeAppPathCommand, b32Bit);
    } else if (rc == ERROR_SUCCESS) {
        std::vector<std::wstring> subKeys;
        if (ListSubKeys(key.Get(), subKeys)) return;
        std::vector<std::wstring> named;
        if (ListValueNamesNoDefault(key.Get(), named) == 0) {
            if (SetChkSkipEmptyKeys) return;
            int index = AddProblem(b32Bit, kProblemTypeEmptyKey, this, problemKey, std::wstring(), std::wstring(),
                                   std::wstring());
            AddDetail(index, name);
            AddDetail(index, name);
            return;
        }
        std::vector<std::wstring> names;
        ListValueNames(key.Get(), names);
        for (const std::wstring& valueName : names) {
            if (!EqualsNoCase(valueName, kPathValueName)) continue;
            std::wstring folder;
            if (QueryBoundedString(key.Get(), valueName.c_str(), kAppPathTextChars, folder) != ERROR_SUCCESS ||
                folder.empty())
                continue;
            JoinPath(folder, name);
            TestCommand(problemKey, folder, folder, name, kProblemTypeAppPathCommand, b32Bit);
        }
    } else if (rc == ERROR_FILE_NOT_FOUND) {
        // The repair deletes the entry's key: one that holds subkeys is not empty and stays,
        // as it does when its default value is empty.
        std::vector<std::wstring> names;
        if (ListValueNames(key.Get(), names) > 0 || SetChkSkipEmptyKeys) return;
        std::vector<std::wstring> subKeys;
        if (ListSubKeys(key.Get(), subKeys)) return;
        int index = AddProblem(b32Bit, kProblemTypeAppPathNoValue, this, problemKey, std::wstring(), std::wstring(),
                               std::wstring());
        AddDetail(index, name);
    }
}

int CAppPaths::ScanAppPathsRoot(HKEY root, const wchar_t* rootName, REGSAM view, int b32Bit) {
    std::vector<std::wstring> entries;
    {
        UniqueHKey key;
        if (OpenRegKey(root, AppPathsKeyPath.c_str(), kScanReadAccess | view, key) != ERROR_SUCCESS)
            return kScanFinished;
        ListSubKeys(key.Get(), entries);
    }
    for (const std::wstring& name : entries) {
        if (IsStopped()) return kScanStopped;
        SetProgressText(kAppPathsProgress + name, false);
        CheckAppPathEntry(root, rootName, name, view, b32Bit);
    }
    return kScanFinished;
}

int CAppPaths::Scan() {
    if (IsWow64()) return ScanView(true);
    if (ScanAppPathsRoot(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", 0, 0) == kScanStopped) return kScanStopped;
    if (ScanAppPathsRoot(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", 0, 0) == kScanStopped) return kScanStopped;
    ScanApplicationsKey(false);
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CAppPaths::ScanView(bool b64BitView) {
    const REGSAM view = b64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    const int b32Bit = b64BitView ? 0 : 1;
    if (b64BitView) {
        if (ScanAppPathsRoot(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", view, b32Bit) == kScanStopped)
            return kScanStopped;
    }
    if (ScanAppPathsRoot(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", view, b32Bit) == kScanStopped)
        return kScanStopped;
    if (IsStopped()) return kScanStopped;
    if (b64BitView) {
        ScanView(false);
        ScanApplicationsKey(true);
        ScanApplicationsKey(false);
        SortProblems();
    }
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CAppPaths::ScanApplicationsKey(bool b64BitView) {
    const REGSAM view = IsWow64() ? (b64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY) : 0;
    const int b32Bit = view == KEY_WOW64_32KEY ? 1 : 0;

    std::vector<std::wstring> apps;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_LOCAL_MACHINE, ApplicationsKeyPath.c_str(), kScanReadAccess | view, key) == ERROR_SUCCESS)
            ListSubKeys(key.Get(), apps);
    }
    const REGSAM access = kScanWriteAccess | view;
    for (const std::wstring& app : apps) {
        if (IsStopped()) return kScanStopped;
        const std::wstring appPath = JoinKey(ApplicationsKeyPath, app);
        SetProgressText(appPath, false);

        std::vector<std::wstring> appSubKeys;
        {
            UniqueHKey appKey;
            if (OpenRegKey(HKEY_LOCAL_MACHINE, appPath.c_str(), access, appKey) != ERROR_SUCCESS) continue;
            if (!ListSubKeys(appKey.Get(), appSubKeys)) continue;
        }
        std::vector<std::wstring> verbs;
        {
            UniqueHKey shellKey;
            if (OpenRegKey(HKEY_LOCAL_MACHINE, JoinKey(appPath, kShellKeyName).c_str(), access, shellKey) !=
                ERROR_SUCCESS)
                continue;
            ListSubKeys(shellKey.Get(), verbs);
        }
        for (const std::wstring& verb : verbs) {
            const std::wstring commandPath = JoinKey(appPath, FormatString(kVerbCommandFormat, verb.c_str()));
            std::wstring command;
            {
                UniqueHKey commandKey;
                if (OpenRegKey(HKEY_LOCAL_MACHINE, commandPath.c_str(), access, commandKey) != ERROR_SUCCESS) continue;
                if (QueryBoundedString(commandKey.Get(), L"", kAppPathTextChars, command) != ERROR_SUCCESS ||
                    command.empty())
                    continue;
            }
            if (!IsFileReferenceMissing(this, CommandLineToPath(command), false, false, true, false, false, false,
                                        false))
                continue;

            // The verb key alone when the application has more; the whole application when
            // this command is all it holds.
            const std::wstring verbPath = commandPath.substr(0, commandPath.size() - wcslen(kCommandSuffix));
            std::wstring reportPath;
            if (appSubKeys.size() > 1 || verbs.size() > 1) {
                reportPath = verbPath;
            } else {
                std::vector<std::wstring> verbSubKeys;
                UniqueHKey verbKey;
                if (OpenRegKey(HKEY_LOCAL_MACHINE, verbPath.c_str(), access, verbKey) == ERROR_SUCCESS)
                    ListSubKeys(verbKey.Get(), verbSubKeys);
                reportPath = verbSubKeys.size() > 1 ? commandPath : appPath + L"\\";
            }
            int index = AddProblem(b32Bit, kProblemTypeAppPathCommand, this, L"HKEY_LOCAL_MACHINE\\" + reportPath,
                                   std::wstring(), command, std::wstring());
            AddDetail(index, app);
        }
    }
    return IsStopped() ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateAppPathsCategory() { return std::make_unique<CAppPaths>(); }
