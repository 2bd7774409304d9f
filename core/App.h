// CKUVApp: the process-wide state the subsystems reach through the application object:
// the language table, the start-mode and busy flags, the support numbers, the application
// fonts, the scan engine and main window, and the user's two key lists with their files.
// Start-up and shut-down (InitInstance / ExitInstance) are built on top of what is here.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/LanguageTable.h"
#include "framework/Handle.h"
#include "framework/Lock.h"

// Owned by later layers; the core only carries the pointers.
class CScanManager;
class CKUVDlg;

constexpr const wchar_t* kSingleInstanceMutexName = L"Local\\QPX_4E7965C1-F27A-44e1-90D1-46EBDFE07955";
constexpr int kAppFontCount = 15;

class CKUVApp {
public:
    CKUVApp();
    ~CKUVApp();
    CKUVApp(const CKUVApp&) = delete;
    CKUVApp& operator=(const CKUVApp&) = delete;

    // What construction does beyond clearing the members, kept apart so that a test
    // executable does not touch the registry while it loads: decides m_bSegoeUiInstalled
    // from the fonts folder, computes m_strLanguageFile and points m_LanguageTable at it
    // (cache file on). The program calls it first thing at start.
    void PrepareLanguage();

    // ---- Application profile ("Settings" of the scan-area page) ----
    // The DWORD entry of the product key's section sub-key (read access, never created);
    // the default when the key or value is missing or not a DWORD.
    UINT GetProfileInt(const std::wstring& section, const std::wstring& entry, int defaultValue) const;
    // Writes the entry as REG_DWORD, creating the section key; true when written.
    bool WriteProfileInt(const std::wstring& section, const std::wstring& entry, int value) const;

    // ---- The user lists ----
    // Files in the data folder. Save writes a temporary file and moves it over the old one.
    void SaveExcludeList();
    void SaveTempHLList();
    // LoadExcludeList keeps the list when the file is missing; LoadTempHLList empties its
    // list first. A damaged file leaves the entries read before the damage and is set aside
    // as "<file>.bad" before anything can write the list again.
    void LoadExcludeList();
    void LoadTempHLList();
    // Appends the key path unless an entry equal to it ignoring case is there.
    void AddToExcludeList(const std::wstring& keyPath);
    // Taken by the list operations above. The repair worker appends to m_arrExcludeList
    // while the user interface may show it, so code that reads the lists from a worker
    // while the user interface can change them takes it too.
    CriticalSection m_ListLock;

    // ---- Support numbers ----
    // The update check replaces the numbers from its thread while page texts read them;
    // use these instead of the members once other threads run.
    void SetSupportNumbers(const std::wstring& telNo, const std::wstring& telNoSpain);
    std::wstring GetTelNo() const;
    std::wstring GetTelNoSpain() const;

    bool IsSegoeFontPresent() const { return m_bSegoeUiInstalled; }
    HFONT GetAppFont(int number) const;  // 1..15; null outside or when not created

    // ---- Members ----
    CLanguageTable m_LanguageTable;
    bool m_bNormalStart = false;
    CKUVDlg* m_pMainDlg = nullptr;           // the main window deletes itself when destroyed
    CScanManager* m_pScanManager = nullptr;  // created by InitInstance, freed by ExitInstance
    std::vector<std::wstring> m_arrExcludeList;
    bool m_bStartedAfterOptimization = false;
    std::vector<std::wstring> m_arrTempHLList;
    std::wstring m_strMutexName = kSingleInstanceMutexName;
    bool m_bSecondInstance = false;
    bool m_bUpdateCheckMode = false;
    std::atomic<bool> m_bInstallUpdateNow{false};
    bool m_bScanMode = false;
    // Busy flags: set and cleared by the user interface and the workers, read everywhere.
    std::atomic<bool> m_bScanRunning{false};
    std::atomic<bool> m_bCleanRunning{false};
    std::atomic<bool> m_bDefragRunning{false};          // compaction analysis running
    std::atomic<bool> m_bPartialRestoreRunning{false};  // partial backup being restored
    bool m_bElevatedScan = false;
    bool m_bElevatedDefrag = false;
    bool m_bElevatedOneClick = false;
    bool m_bElevatedFullBackup = false;
    bool m_bElevatedFullBackupRestore = false;
    bool m_bElevatedPartialBackupRestore = false;
    bool m_bElevatedSchedule = false;
    bool m_bRemStart = false;
    bool m_bDefaultTaskStart = false;
    bool m_bSegoeUiInstalled = false;
    bool m_bSkipResultsSave = false;
    std::atomic<bool> m_bCreatingDefaultTask{false};
    std::wstring m_strLanguageFile;
    bool m_bBackgroundStart = false;
    UniqueFont m_AppFont1, m_AppFont2, m_AppFont3, m_AppFont4, m_AppFont5, m_AppFont6, m_AppFont7, m_AppFont8,
        m_AppFont9, m_AppFont10, m_AppFont11, m_AppFont12, m_AppFont13, m_AppFont14, m_AppFont15;
    int m_nLanguageId = 0;
    bool m_bRetailBuild = false;
    std::wstring m_strTelNo;
    std::wstring m_strTelNoSpain;
    bool m_bShowSpeedTest = false;
    // Further state the user interface keeps here.
    bool m_bFirstRunFullBackup = false;  // set for "retailbuild", read by the full backup
    int RegistryHealthLevel = 0;         // 0..3, computed by the main window
    std::wstring m_strExePath;           // full path of the running program

private:
    void LoadListFile(const wchar_t* fileName, std::vector<std::wstring>& list, bool keepWhenMissing,
                      bool& asidePending);
    void SaveListFile(const wchar_t* fileName, const std::vector<std::wstring>& list, bool& asidePending);
    // A list file that could not be read could not be set aside either (another program
    // held it): the next save sets it aside first, or leaves it alone.
    bool m_bExcludeListAsidePending = false;
    bool m_bTempHLListAsidePending = false;
    mutable CriticalSection m_TelNoLock;
};

// The one application object. GetApp() is safe at any time (also while globals are built);
// theApp is the same object for code that runs after start.
CKUVApp& GetApp();
extern CKUVApp& theApp;

// Shared by the scan engine and the progress screen for the progress text. Never deleted,
// so a worker that is still running while the process ends never meets a dead lock.
extern CriticalSection& ScanProgressLock;
