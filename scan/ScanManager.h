// The scan engine: owns the category objects (one slot per category bit), the stop event,
// the shared backup holder and the registrations of the windows that follow a scan or a
// repair, and runs the scan and repair workers in the fixed category order.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AppSettings.h"    // kAllCategoriesMask
#include "core/CategoryTexts.h"  // kCategoryCount
#include "framework/Handle.h"
#include "framework/Lock.h"
#include "scan/Category.h"

class CBackup;  // the repair's backup session; only the repair subsystem looks inside

// Shared by the engine, every category and every problem.
struct BackupHolder {
    CBackup* m_pBackup = nullptr;  // session of the current repair run; not owned here
    std::wstring m_strDescription;  // the application title of the language file
};


namespace CategoryBit {
constexpr DWORD ActiveX = 0x1;
constexpr DWORD AppPaths = 0x2;
constexpr DWORD FileTypes = 0x4;
constexpr DWORD Fonts = 0x8;
constexpr DWORD HelpFiles = 0x10;
constexpr DWORD HistoryLists = 0x20;
constexpr DWORD SharedFiles = 0x40;
constexpr DWORD Shortcuts = 0x80;
constexpr DWORD Software = 0x100;
constexpr DWORD Sounds = 0x200;
constexpr DWORD StartMenu = 0x400;
constexpr DWORD Startup = 0x800;
constexpr DWORD DeepScanLM = 0x1000;
constexpr DWORD DeepScanCU = 0x2000;
}  // namespace CategoryBit

using CategoryFactory = std::unique_ptr<CCategory> (*)();

// One row of the category table, by bit index (bit = 1 << index).
struct CategoryInfo {
    DWORD bit;
    const wchar_t* className;
    int position;  // place in the fixed order of both workers (0 runs first)
    int group;     // 1 to 4, shown by the progress screen
};
// Row index 0 to 13; null for any other index.
const CategoryInfo* GetCategoryInfo(int index);
// The bits in the order the workers visit them.
extern const DWORD CategoryScanOrder[kCategoryCount];
// The factories an engine creates its categories with, by bit index; a null entry makes
// that bit create nothing.
struct CategoryFactoryTable {
    CategoryFactory create[kCategoryCount] = {};
    // The table with one bit's factory set (a bad bit changes nothing).
    CategoryFactoryTable& Set(DWORD bit, CategoryFactory factory);
    // The factory of exactly one of the fourteen bits; null otherwise.
    CategoryFactory Get(DWORD bit) const;
};
// The fourteen categories of the program (scan/Categories.h). Only a program that uses this
// table (or the engine's default constructor) links every category.
const CategoryFactoryTable& DefaultCategoryFactories();
// 1 << index for index 1 to 14; 1 for any other index (callers loop 0 to 13).
DWORD GetCategoryBit(int index);
// Index 0 to 13 of a single bit; -1 for anything else.
int CategoryIndexFromBit(DWORD bit);
// The bits of one progress group (1 to 4), for the group's problem count.
DWORD GetCategoryGroupMask(int group);

// The scan-area page the scan worker asks which categories are checked (the user interface
// implements it). Called on the worker thread.
class IScanAreaSource {
public:
    virtual ~IScanAreaSource() = default;
    // Sets both outputs to 0, then adds the bit and 1 for every box that is not clear.
    virtual void GetCheckedCategoryMask(DWORD& mask, int& count) = 0;
};

// The worker's own copy of the user's lists, taken on the user-interface thread before a
// scan starts, so that the interface may change the lists while the worker reads its copy.
struct ScanUserLists {
    std::vector<std::wstring> m_arrExcludeList;
    std::vector<std::wstring> m_arrTempHLList;
};

class CScanManager {
public:
    // The engine of the program, with the fourteen categories of DefaultCategoryFactories.
    CScanManager();
    // An engine that creates its categories with the given factories.
    explicit CScanManager(const CategoryFactoryTable& factories);
    // Stops a running worker (stop event, bounded wait) before anything is freed.
    ~CScanManager();
    CScanManager(const CScanManager&) = delete;
    CScanManager& operator=(const CScanManager&) = delete;

    // Deletes the old categories, resets the stop event, creates one category per set bit
    // (bit order), binds each to the stop event, the backup holder and this engine, takes a
    // copy of the user's lists, and stores count. False, with nothing changed, while a
    // worker runs.
    bool CreateCategories(DWORD mask, int count);
    // Destroys every category and the records a repair removed from them. False, with
    // nothing changed, while a worker runs.
    bool DeleteCategories();
    // Rebuilds mask and count from the existing categories and hands each the stop event
    // and the backup holder (both keep their values when no category exists).
    void RefreshMask();
    // Clears the registered notify window, progress bar and status line.
    void ResetCounters();

    // A new category of the bit from the engine's factories, not yet placed in a slot
    // (null when the bit has no factory).
    std::unique_ptr<CCategory> MakeCategory(DWORD bit) const;
    // Puts a category into its bit's slot (the results reader); false for a bad bit, or
    // while a worker runs (the category is then dropped).
    bool SetCategory(DWORD bit, std::unique_ptr<CCategory> category);
    // The category of exactly one of the fourteen bits; null otherwise.
    CCategory* GetCategoryByBit(DWORD bit) const;
    // False for a bit that is 0 or negative or has no category; else the category's list.
    bool GetProblemArray(int bit, ProblemList*& problems, int& count) const;
    int GetProblemCount(int bit) const;
    int GetTotalProblemCount() const;
    int GetCheckedProblemCount() const;
    // A record a repair took out of a category (CCategory::RemoveRepairedProblem, on the
    // repair worker): kept alive until DeleteCategories or the engine's end, because lists
    // of the user interface may still point at it.
    void KeepRemovedProblem(std::unique_ptr<CProblem> problem);
    size_t GetRemovedProblemCount() const;

    // Start ScanThreadProc / CleanThreadProc on a worker thread the engine keeps. False
    // when a worker already runs or the thread cannot be started; StartClean also when an
    // earlier worker has not ended within kWorkerLeaveWaitMs. StartScan takes a fresh
    // copy of the user's lists; StartClean does not reset the stop event (the repair
    // screen does so before it starts).
    bool StartScan();
    bool StartClean();
    // True while a scan or repair worker of this engine runs.
    bool IsWorkerRunning() const { return m_nActiveWorkers.load() != 0; }
    // Waits for the kept worker threads; true when none runs any longer. While it waits it
    // lets messages sent to this thread through, so a worker that sends to a window of
    // this thread can finish.
    bool WaitForWorkers(DWORD timeoutMs);
    // Sets the stop event and waits as WaitForWorkers.
    bool StopWorkers(DWORD timeoutMs);

    // The copy of the user's lists the add-problem gate reads during a scan.
    const ScanUserLists& GetUserLists() const { return m_userLists; }
    // Takes a fresh copy from the application object (user-interface thread only).
    void CopyUserLists();
    void SetUserLists(ScanUserLists lists) { m_userLists = std::move(lists); }

    // The duplicate test's index over the problems of all categories, kept by the scan
    // worker for the length of a scan (scan worker thread only). Outside a scan the test
    // walks the lists instead; both give the same answer.
    bool IsDuplicateIndexActive() const { return m_bDuplicateIndexActive; }
    bool DuplicateIndexContains(const std::wstring& duplicateKey) const;
    void DuplicateIndexAdd(const std::wstring& duplicateKey);
    // True while the scan worker runs (the problem lists may grow on that thread).
    bool IsScanWorkerRunning() const { return m_nScanWorkers.load() != 0; }

    int m_bShowRepairStatus = 0;
    HANDLE m_hStopEvent = nullptr;  // manual reset; owned (closed by the destructor)
    std::atomic<HWND> m_hNotifyWnd{nullptr};
    std::atomic<HWND> m_pProgressBar{nullptr};
    int m_nCategoryCount = 0;
    DWORD m_dwCategoryMask = 0;
    BackupHolder* m_pBackupHolder = nullptr;  // owned; never replaced
    std::atomic<HWND> m_pStatusText{nullptr};
    // The scan-area page; when none is registered, the scan runs the existing categories.
    IScanAreaSource* m_pScanArea = nullptr;

private:
    friend UINT ScanThreadProc(void* pEngine);
    friend UINT CleanThreadProc(void* pEngine);
    // The worker bodies. The caller has already counted the worker as running; each body
    // un-counts it before its end message, so that the screen's handler of that message may
    // delete or reload the categories.
    static UINT RunScanWorker(CScanManager* engine);
    static UINT RunCleanWorker(CScanManager* engine);
    bool StartWorker(bool scan);
    void ForgetEndedWorkers();
    void BeginDuplicateIndex();
    void EndDuplicateIndex();

    CategoryFactoryTable m_factories;
    std::unique_ptr<CCategory> m_categories[kCategoryCount];
    std::unique_ptr<BackupHolder> m_backupHolder;
    UniqueHandle m_stopEvent;
    std::vector<UniqueHandle> m_workers;  // the threads this engine started (UI thread only)
    std::atomic<int> m_nActiveWorkers{0};
    std::atomic<int> m_nScanWorkers{0};
    std::unordered_set<std::wstring> m_duplicateKeys;
    bool m_bDuplicateIndexActive = false;
    ScanUserLists m_userLists;
    mutable CriticalSection m_removedLock;
    ProblemList m_removedProblems;  // under m_removedLock
};

// Worker procedures (argument: the engine). Both return 0. Started by the engine's
// StartScan / StartClean; a worker started another way still counts as running.
UINT ScanThreadProc(void* pEngine);
UINT CleanThreadProc(void* pEngine);
// Runs one category: 0 without a category, else the category's result (2 on a stop).
int RunCategory(CScanManager* pEngine, CCategory* pCategory, DWORD bit, bool bScan);

// How long the engine's destructor waits for a running worker after the stop request.
constexpr DWORD kWorkerExitWaitMs = 10000;
// How long StartClean waits for an earlier worker that has sent its end message to end.
constexpr DWORD kWorkerLeaveWaitMs = 1000;
