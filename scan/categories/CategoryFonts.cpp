#include "scan/categories/CategoryFonts.h"

#include <shlobj.h>

#include <vector>

#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryRegValues.h"

const std::wstring FontsKeyPath = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

namespace {

constexpr size_t kFontDataChars = 260;  // a value of 259 characters and its terminator
const wchar_t kFontProgressPrefix[] = L"Font: ";
const wchar_t kFontDetailPrefix[] = L"Missing font ";

// A drive-letter path ("X:\...") is tested as it is; anything else lies in the fonts folder.
bool IsDrivePath(const std::wstring& data) { return data.size() >= 3 && data.compare(1, 2, L":\\") == 0; }

}  // namespace

CFonts::CFonts() = default;
CFonts::~CFonts() = default;

std::wstring CFonts::GetFontsFolder() {
    std::wstring folder;
    if (!GetSpecialFolderPath(folder, CSIDL_FONTS) || folder.empty()) return std::wstring();
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
}

int CFonts::GetItemCount() {
    const REGSAM access = KEY_READ | (IsWow64() ? KEY_WOW64_64KEY : 0);
    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, FontsKeyPath.c_str(), access, key) != ERROR_SUCCESS) return 0;
    std::vector<std::wstring> names;
    return ListValueNames(key.Get(), names);
}

int CFonts::Scan() {
    if (IsWow64()) return Scan64();
    return ScanFontsKey(KEY_READ);
}

int CFonts::Scan64() { return ScanFontsKey(KEY_READ | KEY_WOW64_64KEY); }

int CFonts::ScanFontsKey(REGSAM access) {
    if (m_strFontsFolder.empty()) m_strFontsFolder = GetFontsFolder();

    UniqueHKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, FontsKeyPath.c_str(), access, key) == ERROR_SUCCESS) {
        std::vector<std::wstring> names;
        ListValueNames(key.Get(), names);
        for (const std::wstring& name : names) {
            if (IsStopped()) return kScanStopped;
            SetProgressText(kFontProgressPrefix + name, false);

            std::wstring data;
            if (QueryBoundedString(key.Get(), name.c_str(), kFontDataChars, data) != ERROR_SUCCESS) continue;

            if (!data.empty()) {
                const std::wstring path = IsDrivePath(data) ? data : m_strFontsFolder + data;
                if (!IsFileReferenceMissing(this, path, false, false, false, false, false, false, false)) continue;
            }
            int index = AddProblem(0, kProblemTypeFont, this, L"HKEY_LOCAL_MACHINE\\" + FontsKeyPath, name, data,
                                   std::wstring());
            AddDetail(index, kFontDetailPrefix + name);
        }
        key.Reset();
    }
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateFontsCategory() { return std::make_unique<CFonts>(); }
