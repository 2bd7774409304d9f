#include "scan/categories/CategoryLinkFiles.h"

#include <objbase.h>

#include "framework/Handle.h"
#include "framework/Strings.h"
#include "scan/Category.h"

namespace {

void ListShortcutFilesIn(const std::wstring& folder, int depth, std::vector<std::wstring>& files) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW data;
    // FindFirstFileExW with the basic information level is refused before Windows 7, which
    // would leave both shortcut categories without a single file there.
    UniqueFindHandle find(FindFirstFileW((base + L"*").c_str(), &data));
    if (!find) return;
    std::vector<std::wstring> subFolders;
    do {
        const std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name == L"." || name == L"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            subFolders.push_back(base + name);
        } else if (EndsWithNoCase(name, L".lnk")) {
            files.push_back(base + name);
        }
    } while (FindNextFileW(find.Get(), &data));
    find.Reset();
    if (depth >= kShortcutListMaxDepth) return;
    for (const std::wstring& sub : subFolders) ListShortcutFilesIn(sub, depth + 1, files);
}

}  // namespace

void ListShortcutFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
    if (folder.empty()) return;
    ListShortcutFilesIn(folder, 0, files);
}

std::wstring ShortcutDisplayName(const std::wstring& linkPath) {
    std::wstring name = CCategory::GetLastPathPart(linkPath);
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::wstring();
}

bool IsAdvertisedShortcutTarget(const std::wstring& target) {
    return FindNoCase(target, L"installer\\{") != std::wstring::npos;
}

ScopedCoInitialize::ScopedCoInitialize() : m_hr(CoInitialize(nullptr)) {}

ScopedCoInitialize::~ScopedCoInitialize() {
    // S_FALSE (already initialised) counts too and must be balanced; a failure (another
    // apartment model) must not be.
    if (SUCCEEDED(m_hr)) CoUninitialize();
}
