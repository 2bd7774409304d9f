#include "scan/categories/CategoryStartup.h"

#include <memory>
#include <vector>

#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"

const wchar_t* const kRunKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const kRunMinusKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run-";

namespace {

const wchar_t* const kMachineRootName = L"HKEY_LOCAL_MACHINE\\";
const wchar_t* const kUserRootName = L"HKEY_CURRENT_USER\\";
const wchar_t* const kProgressPrefix = L"Startup: ";

// Reads a REG_SZ or REG_EXPAND_SZ value that fits kStartupValueChars with its terminating
// null. False for any other type, a longer text or a text stored without its terminator.
bool ReadStartupText(HKEY key, const std::wstring& name, std::wstring& out) {
    wchar_t buffer[kStartupValueChars] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(buffer);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (bytes % sizeof(wchar_t) != 0) return false;
    const DWORD chars = bytes / sizeof(wchar_t);
    if (chars != 0 && buffer[chars - 1] != L'\0') return false;
    out.assign(buffer, chars == 0 ? 0 : wcsnlen(buffer, chars));
    return true;
}

}  // namespace

CStartup::~CStartup() = default;

int CStartup::Scan() {
    const bool wow64 = IsWow64();
    auto check = [&](bool bMachine, const wchar_t* keyPath) {
        return wow64 ? CheckRunKeyViews(bMachine, keyPath) : CheckRunKey(bMachine, keyPath);
    };
    if (check(true, kRunKeyPath) == kScanStopped) return kScanStopped;
    if (check(true, kRunMinusKeyPath) == kScanStopped) return kScanStopped;
    if (check(false, kRunKeyPath) == kScanStopped) return kScanStopped;
    check(false, kRunMinusKeyPath);
    if (IsStopped()) return kScanStopped;
    SortProblems();
    return IsStopped() ? kScanStopped : kScanFinished;
}

int CStartup::CheckRunKey(bool bMachine, const std::wstring& keyPath) {
    return CheckRunKeyPass(bMachine, keyPath, 0, 0);
}

int CStartup::CheckRunKeyViews(bool bMachine, const std::wstring& keyPath) {
    if (!bMachine) return CheckRunKeyPass(false, keyPath, 0, 0);
    if (CheckRunKeyPass(true, keyPath, kRegView64, 0) == kScanStopped) return kScanStopped;
    return CheckRunKeyPass(true, keyPath, kRegView32, 1);
}

int CStartup::CheckRunKeyPass(bool bMachine, const std::wstring& keyPath, REGSAM viewBit, int b32Bit) {
    UniqueHKey key;
    if (OpenRegKey(bMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, keyPath.c_str(), kScanWriteAccess | viewBit,
                   key) != ERROR_SUCCESS)
        return kScanFinished;

    std::vector<std::wstring> names;
    if (ListValueNames(key.Get(), names) == 0) return kScanFinished;

    const std::wstring problemKey = std::wstring(bMachine ? kMachineRootName : kUserRootName) + keyPath;
    for (const std::wstring& name : names) {
        if (IsStopped()) return kScanStopped;
        SetProgressText(kProgressPrefix + name, false);

        std::wstring text;
        if (!ReadStartupText(key.Get(), name, text)) continue;
        if (!text.empty() && !IsFileReferenceMissing(this, text, true, true, true, false, false, false, false))
            continue;

        int index = AddProblem(b32Bit, kStartupEntryType, this, problemKey, name, text, std::wstring());
        AddDetail(index, name);
    }
    return kScanFinished;
}

std::unique_ptr<CCategory> CreateStartupCategory() { return std::make_unique<CStartup>(); }
