// Base of the fourteen scan categories: owns the problems a category finds, knows the
// engine's stop request and backup holder, and gives every category the same registry
// listings, string readers, the add-problem gate and the empty-key rule.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "scan/Problem.h"

struct BackupHolder;  // scan/ScanManager.h
class CScanManager;

using ProblemList = std::vector<std::unique_ptr<CProblem>>;

// Two strings kept together (the history-lists category keeps arrays of them).
struct ValuePair {
    std::wstring m_strFirst;
    std::wstring m_strSecond;
};

// Results of the category operations.
constexpr int kScanFinished = 1;
constexpr int kScanStopped = 2;

// Access masks of the scans: keys whose entries may be reported, and keys only listed.
constexpr REGSAM kScanWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;  // 0x2001F
constexpr REGSAM kScanReadAccess = KEY_READ;                                         // 0x20019

class CCategory {
public:
    CCategory();
    virtual ~CCategory();
    CCategory(const CCategory&) = delete;
    CCategory& operator=(const CCategory&) = delete;

    // The empty-key rule shared by every category (never overridden). True when it stopped
    // at the stop request or could not open the key. b64BitView picks the view on 64-bit
    // Windows and the 32-bit flag of what it reports; exclusionFragments are lower-case
    // path fragments whose keys are left alone; bRecursive is lenient and walks subkeys.
    virtual bool CheckEmptyKey(HKEY root, const std::wstring& path, bool b64BitView,
                               const std::vector<std::wstring>& exclusionFragments, bool bRecursive);
    // kScanFinished (1), or kScanStopped (2) when the stop request ended it.
    virtual int Scan() = 0;
    // The number of entries the scan will visit.
    virtual int GetItemCount() = 0;
    // Hands the category the engine's context before a repair (the engine's RefreshMask).
    // A category that keeps further categories of its own passes it on to them too.
    virtual void BindContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder);

    // Stores each argument that is not null; a null one leaves its field as it is.
    void SetContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder);
    // The engine whose problems the duplicate test looks at and whose copy of the user's
    // lists the gate reads; without one the category tests against its own problems only
    // and reads the application's lists.
    void SetScanManager(CScanManager* pScanManager) { m_pScanManager = pScanManager; }
    CScanManager* GetScanManager() const { return m_pScanManager; }

    // False without a stop event; otherwise whether it is signalled (a zero wait).
    bool IsStopped() const;
    // Problems whose checked flag is not 0.
    int CountChecked() const;
    // True when a problem has exactly this key (case counts) and this entry type.
    bool HasProblem(const std::wstring& key, int nEntryType) const;
    // Quick sort by the first detail, case-insensitively ascending.
    void SortProblems();
    // Counts the call; only every 27th text of the program run reaches the progress screen
    // (upper-cased unless bKeepCase).
    void SetProgressText(const std::wstring& text, bool bKeepCase);

    // The gate every finding passes. pCategory receives the problem (this category when
    // null). Returns the new problem's index in pCategory's list, or -1 when rejected (no
    // record, no log line).
    int AddProblem(int b32Bit, int nEntryType, CCategory* pCategory, std::wstring strKey,
                   std::wstring strValueName, std::wstring strValueData, std::wstring strAltKey);
    // Appends a detail to problem index; an index out of range (-1 included) is ignored.
    void AddDetail(int index, const std::wstring& text);

    // Repair of the selected problems (1 done, 2 stopped) and of one problem, through the
    // repair services (scan/RepairServices.h); without them nothing is changed: FixProblems
    // answers 1 and FixProblem false.
    int FixProblems();
    bool FixProblem(CProblem* pProblem);

    // Number of problems. The engine's counts read it from another thread while the scan
    // worker appends, so it is published separately from the list.
    int GetProblemCount() const;
    // Takes problem index out of the list and hands it to the caller (null when out of
    // range); the following problems move up by one.
    std::unique_ptr<CProblem> TakeProblem(int index);
    // Takes problem index out of the list for good (a repair removed it) but keeps the record
    // alive, because lists of the user interface may still point at it: the engine keeps it
    // until it deletes its categories; a category without an engine keeps it itself until it
    // is destroyed. False when the index is out of range.
    bool RemoveRepairedProblem(int index);
    // Removed records this category keeps itself (none go here while it has an engine).
    size_t GetKeptProblemCount() const { return m_arrKeptProblems.size(); }
    // Deletes every problem.
    void ClearProblems();
    // Appends a record made elsewhere (the results reader); returns its index.
    int AppendProblem(std::unique_ptr<CProblem> problem);

    // Registry listings on an open key; each empties the list first.
    // Subkey names in enumeration order (names beginning with "wow6432node" left out under
    // WOW64; names that do not fit 255 characters with the terminator passed over). True
    // when at least one name was listed.
    static bool ListSubKeys(HKEY key, std::vector<std::wstring>& names);
    // All value names (the default value as an empty name); returns the count.
    static int ListValueNames(HKEY key, std::vector<std::wstring>& names);
    // As ListValueNames, but the first enumerated value is left out when its name is empty
    // or white space.
    static int ListValueNamesNoDefault(HKEY key, std::vector<std::wstring>& names);

    // String readers: true when root\subKey opened; out is the trimmed REG_SZ/REG_EXPAND_SZ
    // text of the value (empty name: default value), or empty when the value is missing,
    // of another type or unreadable. ReadStringValue opens nothing on 64-bit Windows (out
    // unchanged, true).
    static bool ReadStringValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& out);
    static bool ReadStringValue64(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& out);
    static bool ReadStringValue32(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& out);

    // The part after the last backslash (the whole text without one).
    static std::wstring GetLastPathPart(const std::wstring& text);
    // The part before the last backslash (empty without one).
    static std::wstring GetParentPath(const std::wstring& text);
    // The target stored in a shortcut file; empty on any failure. COM must be initialised.
    static std::wstring GetShortcutTarget(const std::wstring& linkPath);

    HANDLE* m_pStopEvent = nullptr;
    BackupHolder* m_pBackupHolder = nullptr;
    // Owned records. While a scan worker runs only that worker changes the list; change
    // it through AppendProblem / TakeProblem / ClearProblems so the published count follows.
    ProblemList m_arrProblems;
    std::wstring m_strSystemFolder;  // system folder with a trailing backslash

private:
    void PublishCount();

    CScanManager* m_pScanManager = nullptr;
    std::atomic<int> m_nPublishedCount{0};
    ProblemList m_arrKeptProblems;  // removed by a repair while no engine was bound
};

// The SysWOW64 folder without a trailing backslash; empty on 32-bit Windows. Obtained once.
const std::wstring& GetSysWow64Folder();

// The shared progress text the categories hand to the progress screen; written and read only
// inside ScanProgressLock (core/App.h).
extern std::wstring ScanProgressText;
// SetProgressText calls of the whole program run (never reset).
extern std::atomic<long> ScanProgressCount;
// Group (1 to 4) of the position the scan worker is at; read by the progress screen.
extern std::atomic<int> ScanProgressGroup;
// Receiver of the progress message: the notify window registered when the scan started.
extern std::atomic<HWND> ScanProgressWindow;
