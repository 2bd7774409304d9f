#include "core/AppSettings.h"

#include <ctime>

#include "core/RegistryKey.h"
#include "framework/Strings.h"

namespace {

struct ProductKeys {
    std::wstring parent = kDefaultProductParentKey;
    std::wstring product = kDefaultProductKey;
};

// Built on first use, so readers that run while globals are constructed find it ready.
ProductKeys& Keys() {
    static ProductKeys keys;
    return keys;
}

bool g_bDefaultsApplied = false;

// Per-user product key opened for reading and writing, created when missing.
bool OpenProductKey(CRegistryKey& key) {
    return key.Open(HKEY_CURRENT_USER, GetProductKeyPath(), true);
}

void ReadDwordIfPresent(const CRegistryKey& key, const wchar_t* name, DWORD& value) {
    if (key.ValueExists(name)) key.ReadDword(name, &value);
}

void ReadStringIfPresent(const CRegistryKey& key, const wchar_t* name, std::wstring& value) {
    if (key.ValueExists(name)) key.ReadString(name, value);
}

void WriteDwordValue(const CRegistryKey& key, const wchar_t* name, DWORD value) {
    key.WriteDword(name, &value);
}

// The decimal number at the start of a text as the C library reads it ("17", " 5", "3x");
// 0 for anything else.
int ParseCount(const std::wstring& text) {
    if (text.empty()) return 0;
    return static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

// A per-user DWORD of the product key, read-only; false when missing or of another type.
bool ReadProductDword(const wchar_t* name, DWORD& value) {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(KEY_READ);
    if (!key.Open(HKEY_CURRENT_USER, GetProductKeyPath(), false)) return false;
    return key.ReadDword(name, &value);
}

}  // namespace

std::wstring GetProductKeyPath() { return Keys().product; }
std::wstring GetProductParentKeyPath() { return Keys().parent; }

std::wstring GetProductSubKeyPath(const std::wstring& subKey) {
    std::wstring path = Keys().product;
    if (!subKey.empty()) {
        path += L'\\';
        path += subKey;
    }
    return path;
}

void SetProductKeyPaths(const std::wstring& parentKey, const std::wstring& productKey) {
    Keys().parent = parentKey;
    Keys().product = productKey;
}

DWORD StartWhenWinBoots = 1;
DWORD SetEnableSound = 1;
DWORD GoToSystemTrayOnClose = 0;
DWORD SetChkDontShowRedTrayPopup = 0;
DWORD SetChkREmovableMedia = 1;
DWORD SetChkSkipEmptyKeys = 1;
DWORD ImprovementProgram = 1;
DWORD ConfirmBkUps = 1;
DWORD StartScan = 0;
DWORD StartMinimized = 0;
DWORD AutoRepair = 0;
DWORD RegErrFoundTillDate = 0;
DWORD RegErrsFixedTillDate = 0;
DWORD RegErrsFixedLast = 0;
DWORD NumTimesQPXRunned = 0;
std::wstring StrLastScan;
std::wstring StrLastScanResults = L"0";
std::wstring StrLastOptimizeTime;
std::wstring StrLatestRegDefrag;
std::wstring StrLatestRestorePoint;
std::wstring StrLastStartupOpt;
std::wstring ScheduledTime;

void SetDefaultSettings() {
    StartWhenWinBoots = 1;
    SetEnableSound = 1;
    GoToSystemTrayOnClose = 0;
    SetChkDontShowRedTrayPopup = 0;
    SetChkREmovableMedia = 1;
    SetChkSkipEmptyKeys = 1;
    ConfirmBkUps = 1;
    StartScan = 0;
    StartMinimized = 0;
    AutoRepair = 0;
    RegErrFoundTillDate = 0;
    RegErrsFixedTillDate = 0;
    RegErrsFixedLast = 0;
    NumTimesQPXRunned = 0;
    g_bDefaultsApplied = true;
}

void LoadSettings() {
    if (!g_bDefaultsApplied) SetDefaultSettings();
    try {
        CRegistryKey key(HKEY_CURRENT_USER);
        if (!OpenProductKey(key)) return;
        ReadDwordIfPresent(key, L"StartWhenWinBoots", StartWhenWinBoots);
        ReadDwordIfPresent(key, L"SetEnableSound", SetEnableSound);
        ReadDwordIfPresent(key, L"GoToSystemTrayOnClose", GoToSystemTrayOnClose);
        ReadDwordIfPresent(key, L"SetChkDontShowRedTrayPopup", SetChkDontShowRedTrayPopup);
        ReadDwordIfPresent(key, L"SetChkREmovableMedia", SetChkREmovableMedia);
        ReadDwordIfPresent(key, L"SetChkSkipEmptyKeys", SetChkSkipEmptyKeys);
        ReadDwordIfPresent(key, L"ImprovementProgram", ImprovementProgram);
        ReadStringIfPresent(key, L"StrLastOptimizeTime", StrLastOptimizeTime);
        ReadDwordIfPresent(key, L"ConfirmBkUps", ConfirmBkUps);
        ReadDwordIfPresent(key, L"StartScan", StartScan);
        ReadDwordIfPresent(key, L"StartMinimized", StartMinimized);
        ReadDwordIfPresent(key, L"AutoRepair", AutoRepair);
        ReadStringIfPresent(key, L"StrLastScan", StrLastScan);
        StrLastScanResults = FormatString(L"%d", ReadLastScanResults());
        ReadStringIfPresent(key, L"StrLatestRegDefrag", StrLatestRegDefrag);
        ReadStringIfPresent(key, L"StrLatestRestorePoint", StrLatestRestorePoint);
        ReadStringIfPresent(key, L"StrLastStartupOpt", StrLastStartupOpt);
        ReadDwordIfPresent(key, L"RegErrFoundTillDate", RegErrFoundTillDate);
        ReadDwordIfPresent(key, L"RegErrsFixedTillDate", RegErrsFixedTillDate);
        ReadDwordIfPresent(key, L"RegErrsFixedLast", RegErrsFixedLast);
        ReadStringIfPresent(key, L"ScheduledTime", ScheduledTime);
        ReadDwordIfPresent(key, L"NumTimesQPXRunned", NumTimesQPXRunned);
    } catch (...) {
        // An allocation failure part-way keeps what was read so far.
    }
}

void SaveSettings() {
    try {
        CRegistryKey key(HKEY_CURRENT_USER);
        if (!OpenProductKey(key)) return;
        WriteDwordValue(key, L"SetChkDontShowRedTrayPopup", SetChkDontShowRedTrayPopup);
        WriteDwordValue(key, L"SetChkREmovableMedia", SetChkREmovableMedia);
        WriteDwordValue(key, L"SetChkSkipEmptyKeys", SetChkSkipEmptyKeys);
        WriteDwordValue(key, L"ImprovementProgram", ImprovementProgram);
        WriteDwordValue(key, L"StartWhenWinBoots", StartWhenWinBoots);
        WriteDwordValue(key, L"GoToSystemTrayOnClose", GoToSystemTrayOnClose);
        WriteDwordValue(key, L"SetEnableSound", SetEnableSound);
        WriteDwordValue(key, L"ConfirmBkUps", ConfirmBkUps);
        WriteDwordValue(key, L"StartScan", StartScan);
        WriteDwordValue(key, L"StartMinimized", StartMinimized);
        WriteDwordValue(key, L"AutoRepair", AutoRepair);
        key.WriteString(StrLastScan, L"StrLastScan");
        SaveLastScanResults(ParseCount(StrLastScanResults));
        key.WriteString(StrLastOptimizeTime, L"StrLastOptimizeTime");
        key.WriteString(StrLatestRegDefrag, L"StrLatestRegDefrag");
        key.WriteString(StrLatestRestorePoint, L"StrLatestRestorePoint");
        key.WriteString(StrLastStartupOpt, L"StrLastStartupOpt");
        WriteDwordValue(key, L"RegErrFoundTillDate", RegErrFoundTillDate);
        WriteDwordValue(key, L"RegErrsFixedTillDate", RegErrsFixedTillDate);
        WriteDwordValue(key, L"RegErrsFixedLast", RegErrsFixedLast);
        key.WriteString(ScheduledTime, L"ScheduledTime");
        WriteDwordValue(key, L"NumTimesQPXRunned", NumTimesQPXRunned);
    } catch (...) {
        // Nothing to report: the next save writes everything again.
    }
}

int ReadLastScanResults() {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(KEY_READ);
    if (!key.Open(HKEY_CURRENT_USER, GetProductKeyPath(), false)) return 0;
    std::wstring text;
    if (!key.ReadString(L"StrLastScanResults", text)) return 0;
    return ParseCount(text);
}

void SaveLastScanResults(int count) {
    {
        CRegistryKey key(HKEY_CURRENT_USER);
        if (OpenProductKey(key)) key.WriteString(FormatString(L"%d", count), L"StrLastScanResults");
    }
    CRegistryKey parent(HKEY_CURRENT_USER);
    if (parent.Open(HKEY_CURRENT_USER, GetProductParentKeyPath(), true))
        WriteDwordValue(parent, kValueErrorCount, static_cast<DWORD>(count));
}

bool SaveCurrentScanTime(const SYSTEMTIME* time) {
    CRegistryKey key(HKEY_CURRENT_USER);
    if (!OpenProductKey(key)) return false;
    if (time) {
        RegSetValueExW(key.GetKey(), kValueCurrentScanTime, 0, REG_BINARY, reinterpret_cast<const BYTE*>(time),
                       sizeof(SYSTEMTIME));
    }
    return true;
}

bool ReadCurrentScanTime(SYSTEMTIME& out) {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(KEY_READ);
    if (!key.Open(HKEY_CURRENT_USER, GetProductKeyPath(), false)) return false;
    if (!key.ValueExists(kValueCurrentScanTime)) return false;
    SYSTEMTIME st{};
    DWORD size = sizeof(st);
    key.ReadBinary(kValueCurrentScanTime, &st, &size);
    out = st;
    return true;
}

int GetDaysSinceLastScan() {
    SYSTEMTIME st{};
    if (!ReadCurrentScanTime(st)) return -1;
    // A local calendar time with daylight saving decided by the system, as mktime does.
    if (st.wYear < 1970 || st.wYear > 3000 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31 ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
        return -1;
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;
    std::time_t then = std::mktime(&tm);
    if (then == static_cast<std::time_t>(-1)) return -1;
    std::time_t now = std::time(nullptr);
    return static_cast<int>(static_cast<long long>(now - then) / 86400);
}

bool ReadStartAutoScanPMUI() {
    DWORD v = 0;
    return ReadProductDword(kValueStartAutoScanPMUI, v) && v != 0;
}

bool ResetStartAutoScanPMUI() {
    CRegistryKey key(HKEY_CURRENT_USER);
    if (OpenProductKey(key)) WriteDwordValue(key, kValueStartAutoScanPMUI, 0);
    return false;
}

bool ReadStartAutoTutorial() {
    DWORD v = 0;
    return ReadProductDword(kValueStartAutoTutorial, v) && v != 0;
}
