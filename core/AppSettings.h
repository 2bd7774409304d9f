// The program's options and small pieces of remembered state. They live under the current
// user's product key and are held in memory as plain process-wide values, each named after
// its registry value.
#pragma once

#include <windows.h>

#include <string>

// ---- The product's registry keys (one place for the key texts) ----

// Under HKEY_CURRENT_USER (settings, state, language choice) and HKEY_LOCAL_MACHINE
// (install data, language choice of the installer).
constexpr const wchar_t* kDefaultProductParentKey = L"Software\\Pellorin\\Quenmark Pro";
constexpr const wchar_t* kDefaultProductKey = L"Software\\Pellorin\\Quenmark Pro\\Version 6.1";
// Sub-key of the product key holding "LangID" and "LangCode".
constexpr const wchar_t* kLanguageSubKey = L"LANG";
// Sub-key of the product key holding the application-profile section "Settings".
constexpr const wchar_t* kSettingsSection = L"Settings";
// The application title, also the framework's title string (resource 0xE000).
constexpr const wchar_t* kAppTitle = L"Quenmark Pro";

// The key paths every reader and writer of this program uses. They start as the product's
// own keys; tests point them at scratch keys so that a developer's real settings are never
// touched. Set them before any other thread runs.
std::wstring GetProductKeyPath();        // "Software\Pellorin\Quenmark Pro\Version 6.1"
std::wstring GetProductParentKeyPath();  // "Software\Pellorin\Quenmark Pro"
// The product key joined with a sub-key ("LANG", "Settings"); the product key itself when
// subKey is empty.
std::wstring GetProductSubKeyPath(const std::wstring& subKey);
void SetProductKeyPaths(const std::wstring& parentKey, const std::wstring& productKey);

// ---- Registry value names that more than one place uses ----
constexpr const wchar_t* kValueLangID = L"LangID";
constexpr const wchar_t* kValueLangCode = L"LangCode";
constexpr const wchar_t* kValueErrorCount = L"ErrorCount";
constexpr const wchar_t* kValueCurrentScanTime = L"CurrentScanTime";
constexpr const wchar_t* kValueStartAutoScanPMUI = L"StartAutoScanPMUI";
constexpr const wchar_t* kValueStartAutoTutorial = L"StartAutoTutorial";
constexpr const wchar_t* kValueSelectedCategories = L"SelectedCategories";
// The 14-bit category mask with every category selected.
constexpr DWORD kAllCategoriesMask = 0x3fff;

// ---- AppSettings: loaded by LoadSettings, written back by SaveSettings ----
// Flags are 0 or 1. The scan and repair workers read the two skip flags while they run.
extern DWORD StartWhenWinBoots;            // default 1
extern DWORD SetEnableSound;               // default 1
extern DWORD GoToSystemTrayOnClose;        // default 0
extern DWORD SetChkDontShowRedTrayPopup;   // default 0
extern DWORD SetChkREmovableMedia;         // default 1
extern DWORD SetChkSkipEmptyKeys;          // default 1
extern DWORD ImprovementProgram;           // 1 at program start; the defaults leave it
extern DWORD ConfirmBkUps;                 // default 1
extern DWORD StartScan;                    // default 0
extern DWORD StartMinimized;               // default 0
extern DWORD AutoRepair;                   // default 0
extern DWORD RegErrFoundTillDate;          // default 0
extern DWORD RegErrsFixedTillDate;         // default 0
extern DWORD RegErrsFixedLast;             // default 0
extern DWORD NumTimesQPXRunned;            // default 0
extern std::wstring StrLastScan;           // "%a. %B %d, %Y. %I:%M %p" of the last scan
extern std::wstring StrLastScanResults;    // decimal count of the last scan; "0" when none
extern std::wstring StrLastOptimizeTime;
extern std::wstring StrLatestRegDefrag;
extern std::wstring StrLatestRestorePoint;
extern std::wstring StrLastStartupOpt;
extern std::wstring ScheduledTime;

// Sets the defaults of the DWORD values (all but ImprovementProgram) and remembers that
// they were applied; the texts are left as they are.
void SetDefaultSettings();
// Applies the defaults once, then reads every value that exists with the right type under
// the product key (created when missing). A value of another type keeps its default.
void LoadSettings();
// Writes every value back under the product key (created when missing); single write
// failures are ignored.
void SaveSettings();

// The number in StrLastScanResults as stored; 0 when the key or value is missing or empty.
int ReadLastScanResults();
// Writes StrLastScanResults ("%d", REG_SZ) under the product key and ErrorCount (REG_DWORD)
// under its parent; each key created when missing.
void SaveLastScanResults(int count);
// Stores the time as the 16-byte REG_BINARY CurrentScanTime; true when the key opened.
bool SaveCurrentScanTime(const SYSTEMTIME* time);
// When CurrentScanTime exists: zeroes out, reads at most 16 bytes into it and returns true
// (also when that read fails). False, out untouched, when the key or value is missing.
bool ReadCurrentScanTime(SYSTEMTIME& out);
// Whole days since CurrentScanTime, or -1 when it is missing or no valid time.
int GetDaysSinceLastScan();
// The per-user DWORD StartAutoScanPMUI is present and not 0 (set outside the program to ask
// for an automatic scan once the main window is shown).
bool ReadStartAutoScanPMUI();
// Writes StartAutoScanPMUI = 0. Always returns false.
bool ResetStartAutoScanPMUI();
// The per-user DWORD StartAutoTutorial is present and not 0.
bool ReadStartAutoTutorial();
