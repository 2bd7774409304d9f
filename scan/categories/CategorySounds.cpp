#include "scan/categories/CategorySounds.h"

#include <vector>

#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/categories/CategoryRegValues.h"

const std::wstring SoundAppsKeyPath = L"AppEvents\\Schemes\\Apps";
const std::wstring SoundEventLabelsKeyPath = L"AppEvents\\EventLabels";

namespace {

constexpr size_t kSoundTextChars = 260;
const wchar_t kSoundProgress[] = L"Sound: ";

struct SoundScheme {
    const wchar_t* key;
    const wchar_t* label;
};
const SoundScheme kSoundSchemes[] = {
    {L".Current", L"Current"},
    {L".Default", L"Windows Default"},
    {L".None", L"No Sounds"},
};

// The default value of HKCU\path as text, or empty when the key or the text cannot be had.
std::wstring ReadDefaultText(const std::wstring& path) {
    UniqueHKey key;
    if (OpenRegKey(HKEY_CURRENT_USER, path.c_str(), kScanWriteAccess, key) != ERROR_SUCCESS) return std::wstring();
    std::wstring text;
    QueryBoundedString(key.Get(), L"", kSoundTextChars, text);
    return text;
}

std::vector<std::wstring> ListSubKeysOf(const std::wstring& path, REGSAM access) {
    std::vector<std::wstring> names;
    UniqueHKey key;
    if (OpenRegKey(HKEY_CURRENT_USER, path.c_str(), access, key) == ERROR_SUCCESS)
        CCategory::ListSubKeys(key.Get(), names);
    return names;
}

}  // namespace

CSounds::CSounds() = default;
CSounds::~CSounds() = default;

std::wstring CSounds::GetEventLabel(const std::wstring& eventName) {
    return ReadDefaultText(SoundEventLabelsKeyPath + L"\\" + eventName);
}

void CSounds::CheckSoundEvent(CCategory* pCategory, const std::wstring& schemeKeyPath, const std::wstring& eventName,
                              const std::wstring& schemeLabel, const std::wstring& appName) {
    std::wstring text;
    {
        UniqueHKey key;
        if (OpenRegKey(HKEY_CURRENT_USER, schemeKeyPath.c_str(), kScanWriteAccess, key) != ERROR_SUCCESS) return;
        if (QueryBoundedString(key.Get(), L"", kSoundTextChars, text) != ERROR_SUCCESS || text.empty()) return;
    }

    std::wstring path = CommandLineToPath(text);
    if (path.find(L'\\') == std::wstring::npos) {
        // A bare name is one of the sounds in the Windows media folder.
        wchar_t windows[MAX_PATH] = {};
        UINT length = GetWindowsDirectoryW(windows, MAX_PATH - 1);
        path.assign(windows, length < MAX_PATH ? length : 0);
        JoinPath(path, L"media");
        JoinPath(path, text);
    }
    if (!IsFileReferenceMissing(pCategory, path, true, true, true, false, false, false, false)) return;

    std::wstring appLabel = ReadDefaultText(SoundAppsKeyPath + L"\\" + appName);
    if (appLabel.empty()) appLabel = appName;
    std::wstring eventLabel = GetEventLabel(eventName);
    if (eventLabel.empty()) eventLabel = eventName;

    int index = pCategory->AddProblem(0, kProblemTypeSound, pCategory, L"HKEY_CURRENT_USER\\" + schemeKeyPath,
                                      std::wstring(), text, std::wstring());
    pCategory->AddDetail(index, L"Event " + eventLabel + L" for the program " + appLabel);
    pCategory->AddDetail(index, schemeLabel);
}

int CSounds::Scan() {
    const std::vector<std::wstring> apps = ListSubKeysOf(SoundAppsKeyPath, kScanReadAccess);
    for (const std::wstring& app : apps) {
        if (IsStopped()) return kScanStopped;
        const std::wstring appPath = FormatString(L"%s\\%s", SoundAppsKeyPath.c_str(), app.c_str());
        SetProgressText(kSoundProgress + appPath, false);
        const std::vector<std::wstring> events = ListSubKeysOf(appPath, kScanWriteAccess);
        for (const std::wstring& eventName : events) {
            for (const SoundScheme& scheme : kSoundSchemes) {
                const std::wstring schemePath =
                    FormatString(L"%s\\%s\\%s", appPath.c_str(), eventName.c_str(), scheme.key);
                CheckSoundEvent(this, schemePath, eventName, scheme.label, app);
            }
        }
    }
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

std::unique_ptr<CCategory> CreateSoundsCategory() { return std::make_unique<CSounds>(); }
