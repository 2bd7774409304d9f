#include "scan/categories/CategorySharedFiles.h"

#include <vector>

#include "core/LanguageTable.h"
#include "core/SafeFormat.h"
#include "framework/RegView.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/Problem.h"
#include "scan/categories/CategoryRegValues.h"

const std::wstring SharedDllsKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const std::wstring ApprovedShellExtKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

namespace {

// Longer shared-file names are not tested at all.
constexpr size_t kMaxSharedFileNameChars = 225;
constexpr size_t kDescriptionChars = 260;
const wchar_t kSharedDllProgress[] = L"Shared DLL: ";
const wchar_t kApprovedProgress[] = L"Approved Shell Extensions: ";
const wchar_t kMissingSharedFileKey[] = L"IDS_MISSING_SHARED_FILE";

// The language's text is a format with one text argument; it goes through the safe
// formatter because a translator's typo must not make it read arguments it was not given.
std::wstring MissingSharedFileText(const std::wstring& argument) {
    return SafeFormat(GetLangString(kMissingSharedFileKey, kLangSection), {argument});
}

// Opened by id, so a class key that exists but denies access tells that it exists.
LONG OpenClassKey(const std::wstring& clsid, REGSAM view) {
    UniqueHKey key;
    return OpenRegKey(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str(), KEY_READ | view, key);
}

}  // namespace

CSharedFiles::CSharedFiles() = default;
CSharedFiles::~CSharedFiles() = default;

bool CSharedFiles::IsClsidRegistered(const std::wstring& clsid) {
    const LONG rc64 = OpenClassKey(clsid, KEY_WOW64_64KEY);
    const LONG rc32 = OpenClassKey(clsid, KEY_WOW64_32KEY);
    auto registered = [](LONG rc) { return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED; };
    return registered(rc64) || registered(rc32);
}

int CSharedFiles::ScanSharedDlls(REGSAM view, int b32Bit) {
    std::vector<std::wstring> names;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_LOCAL_MACHINE, SharedDllsKeyPath.c_str(), kScanWriteAccess | view, key) != ERROR_SUCCESS)
            return kScanFinished;
        if (ListValueNames(key.Get(), names) == 0) return kScanFinished;
    }
    const std::wstring problemKey = L"HKEY_LOCAL_MACHINE\\" + SharedDllsKeyPath;
    for (const std::wstring& name : names) {
        if (IsStopped()) return kScanStopped;
        if (name.size() > kMaxSharedFileNameChars) continue;
        SetProgressText(kSharedDllProgress + name, false);
        if (!IsFileReferenceMissing(this, name, true, true, true, false, false, false, false)) continue;
        int index = AddProblem(b32Bit, kProblemTypeSharedFile, this, problemKey, name, std::wstring(), std::wstring());
        AddDetail(index, MissingSharedFileText(GetLastPathPart(name)));
        AddDetail(index, GetParentPath(name));
    }
    return kScanFinished;
}

void CSharedFiles::ScanApprovedExtensions(REGSAM view, int b32Bit) {
    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, ApprovedShellExtKeyPath.c_str(), kScanWriteAccess | view, key) !=
        ERROR_SUCCESS)
        return;
    std::vector<std::wstring> names;
    if (ListValueNames(key.Get(), names) == 0) return;
    const std::wstring problemKey = L"HKEY_LOCAL_MACHINE\\" + ApprovedShellExtKeyPath;
    for (const std::wstring& name : names) {
        std::wstring description;
        QueryBoundedString(key.Get(), name.c_str(), kDescriptionChars, description);
        SetProgressText(kApprovedProgress + description, false);
        if (name.empty() || name[0] != L'{' || IsClsidRegistered(name)) continue;
        int index = AddProblem(b32Bit, kProblemTypeSharedFile, this, problemKey, name, std::wstring(), std::wstring());
        AddDetail(index, MissingSharedFileText(description));
        AddDetail(index, description);
    }
}

int CSharedFiles::Scan() {
    const std::vector<RegViewPass> passes = ViewPasses32Then64();
    for (const RegViewPass& pass : passes)
        if (ScanSharedDlls(pass.view, pass.b32Bit) == kScanStopped) return kScanStopped;
    for (const RegViewPass& pass : passes) ScanApprovedExtensions(pass.view, pass.b32Bit);
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateSharedFilesCategory() { return std::make_unique<CSharedFiles>(); }
