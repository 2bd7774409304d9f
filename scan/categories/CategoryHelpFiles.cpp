#include "scan/categories/CategoryHelpFiles.h"

#include <shlwapi.h>

#include <vector>

#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"

const std::wstring HelpFilesKeyPath = L"SOFTWARE\\Microsoft\\Windows\\Help";
const std::wstring HtmlHelpFilesKeyPath = L"SOFTWARE\\Microsoft\\Windows\\HTML Help";

namespace {

const wchar_t kHelpProgress[] = L"Help file: ";
const wchar_t kHelpDetail[] = L"Missing help file ";
const wchar_t kHtmlHelpProgress[] = L"HTML help file: ";
const wchar_t kHtmlHelpDetail[] = L"Missing HTML help file ";

using StringReader = bool (*)(HKEY, const std::wstring&, const std::wstring&, std::wstring&);

// One list in one view: the view's access (write rights included, since what is found here
// may be repaired), its string reader and the 32-bit flag of its findings.
int CheckValuesInView(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                      const std::wstring& progressPrefix, const std::wstring& detailPrefix, REGSAM access,
                      StringReader read, int b32Bit) {
    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), access, key) != ERROR_SUCCESS) return kScanFinished;
    std::vector<std::wstring> names;
    CCategory::ListValueNames(key.Get(), names);
    for (const std::wstring& name : names) {
        if (pCategory->IsStopped()) return kScanStopped;
        pCategory->SetProgressText(progressPrefix + name, false);

        std::wstring folder;
        if (!read(HKEY_LOCAL_MACHINE, keyPath, name, folder)) continue;
        if (!folder.empty()) {
            if (folder.back() != L'\\') folder += L'\\';
            if (!IsFileReferenceMissing(pCategory, folder + name, false, false, true, false, false, false, false))
                continue;
        } else if (PathFileExistsW(name.c_str())) {
            continue;
        }
        int index = pCategory->AddProblem(b32Bit, nEntryType, pCategory, L"HKEY_LOCAL_MACHINE\\" + keyPath, name,
                                          folder, std::wstring());
        pCategory->AddDetail(index, detailPrefix + name);
    }
    return kScanFinished;
}

}  // namespace

CHelpFiles::CHelpFiles() = default;
CHelpFiles::~CHelpFiles() = default;

int CHelpFiles::CheckHelpFileValues64(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                      const std::wstring& progressPrefix, const std::wstring& detailPrefix) {
    return CheckValuesInView(pCategory, keyPath, nEntryType, progressPrefix, detailPrefix,
                             kScanWriteAccess | KEY_WOW64_64KEY, &CCategory::ReadStringValue64, 0);
}

int CHelpFiles::CheckHelpFileValues32(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                      const std::wstring& progressPrefix, const std::wstring& detailPrefix) {
    return CheckValuesInView(pCategory, keyPath, nEntryType, progressPrefix, detailPrefix,
                             kScanWriteAccess | KEY_WOW64_32KEY, &CCategory::ReadStringValue32, 1);
}

int CHelpFiles::CheckHelpFileValues(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                    const std::wstring& progressPrefix, const std::wstring& detailPrefix) {
    return CheckValuesInView(pCategory, keyPath, nEntryType, progressPrefix, detailPrefix, kScanWriteAccess,
                             &CCategory::ReadStringValue, 0);
}

int CHelpFiles::Scan() {
    int result;
    if (IsWow64()) {
        CheckHelpFileValues64(this, HelpFilesKeyPath, kProblemTypeHelpFile, kHelpProgress, kHelpDetail);
        CheckHelpFileValues64(this, HtmlHelpFilesKeyPath, kProblemTypeHtmlHelpFile, kHtmlHelpProgress,
                              kHtmlHelpDetail);
        CheckHelpFileValues32(this, HelpFilesKeyPath, kProblemTypeHelpFile, kHelpProgress, kHelpDetail);
        result = CheckHelpFileValues32(this, HtmlHelpFilesKeyPath, kProblemTypeHtmlHelpFile, kHtmlHelpProgress,
                                       kHtmlHelpDetail);
    } else {
        if (CheckHelpFileValues(this, HelpFilesKeyPath, kProblemTypeHelpFile, kHelpProgress, kHelpDetail) ==
            kScanStopped)
            return kScanStopped;
        result = CheckHelpFileValues(this, HtmlHelpFilesKeyPath, kProblemTypeHtmlHelpFile, kHtmlHelpProgress,
                                     kHtmlHelpDetail);
    }
    SortProblems();
    return (result == kScanStopped || IsStopped()) ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateHelpFilesCategory() { return std::make_unique<CHelpFiles>(); }
