/*
 * Runs scans and repairs on worker threads over up to fourteen category objects, each held in the
 * slot of its bit index. The interface thread fills the slots and starts a worker; the worker
 * visits the categories in CategoryScanOrder through RunCategory and reports to the registered
 * windows by message. The count of active workers ties the two sides together: while it is not
 * zero, calls that would replace or free categories refuse. A worker lowers that count before it
 * announces its end, so the handler of that message may change the categories. The stop event is
 * shared by address with the categories and stays set until it is reset, which CreateCategories
 * does.
 */
#include "scan/ScanManager.h"

#include <commctrl.h>
#include <objbase.h>

#include <utility>

#include "core/App.h"
#include "core/LanguageTable.h"
#include "core/Log.h"
#include "framework/Lock.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "scan/DuplicateKey.h"
#include "scan/ScanMessages.h"

namespace {

// Row i must hold bit 1 << i, because GetCategoryInfo picks rows by index. The third column must
// agree with CategoryScanOrder: bit 0x2 has position 0 and stands first there, bit 0x100 has
// position 13 and stands last.
const CategoryInfo kCategoryTable[kCategoryCount] = {
    {0x1, L"CActiveX", 5, 2},         {0x2, L"CAppPaths", 0, 1},     {0x4, L"CFileTypes", 6, 2},
    {0x8, L"CFonts", 1, 1},           {0x10, L"CHelpFiles", 2, 1},   {0x20, L"CHistoryLists", 7, 3},
    {0x40, L"CSharedFiles", 3, 1},    {0x80, L"CShortcuts", 8, 3},   {0x100, L"CSoftware", 13, 4},
    {0x200, L"CSounds", 9, 3},        {0x400, L"CStartMenu", 11, 4}, {0x800, L"CStartup", 12, 4},
    {0x1000, L"CDeepScanLM", 4, 1},   {0x2000, L"CDeepScanCU", 10, 3},
};

// Only one repair runs at a time. Never deleted, so a worker still holding it while the
// process ends never meets a dead section.
CriticalSection& CleanGuard() {
    static CriticalSection* guard = new CriticalSection();
    return *guard;
}

// What the scan worker posts after each category: the screen refreshes its counts.
const std::wstring& EmptyProgressText() {
    // The address is posted, not sent, so the receiver may read it long after the worker has moved
    // on or ended; the text therefore has to outlive the thread.
    static const std::wstring* text = new std::wstring();
    return *text;
}

// SendMessageW returns only when the window has handled the message, so the calling worker stands
// still meanwhile. If the window's thread is itself waiting for the worker, it has to let sent
// messages through, as WaitForWorkers does.
void SendToNotify(const CScanManager& engine, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND wnd = engine.m_hNotifyWnd.load();
    if (wnd) SendMessageW(wnd, msg, wParam, lParam);
}

// Finds the row by its place in the run order, not by bit index: position 6 belongs to bit 0x4,
// which gives group 2. A position without a row gives group 1.
int PositionGroup(int position) {
    for (const CategoryInfo& info : kCategoryTable) {
        if (info.position == position) return info.group;
    }
    return 1;
}

// The mask of the categories that exist.
DWORD ExistingMask(const CScanManager& engine) {
    DWORD mask = 0;
    for (int i = 0; i < kCategoryCount; ++i) {
        if (engine.GetCategoryByBit(GetCategoryBit(i))) mask |= GetCategoryBit(i);
    }
    return mask;
}

}  // namespace

// Must list the same order as the position column of kCategoryTable; the scan worker takes the bit
// from here and the progress group from there, so a change to one needs the other.
const DWORD CategoryScanOrder[kCategoryCount] = {0x2, 0x8, 0x10, 0x40, 0x1000, 0x1, 0x4,
                                                 0x20, 0x80, 0x200, 0x2000, 0x400, 0x800, 0x100};

const CategoryInfo* GetCategoryInfo(int index) {
    if (index < 0 || index >= kCategoryCount) return nullptr;
    return &kCategoryTable[index];
}

DWORD GetCategoryBit(int index) {
    // Index 0 reaches the fallback and gets its right bit, 1. Index 14 gives 0x4000, which no slot
    // has, so CategoryIndexFromBit answers -1 for it.
    if (index >= 1 && index <= 14) return 1u << index;
    return 1;
}

int CategoryIndexFromBit(DWORD bit) {
    for (int i = 0; i < kCategoryCount; ++i) {
        // The whole value is compared, so 0 and a combined mask such as 0x6 match nothing and give
        // -1, while 0x4 gives 2.
        if (bit == (1u << i)) return i;
    }
    return -1;
}

DWORD GetCategoryGroupMask(int group) {
    DWORD mask = 0;
    // Group 2, for example, collects 0x1 and 0x4 and returns 0x5; a group that no row carries
    // returns 0.
    for (const CategoryInfo& info : kCategoryTable) {
        if (info.group == group) mask |= info.bit;
    }
    return mask;
}

CategoryFactoryTable& CategoryFactoryTable::Set(DWORD bit, CategoryFactory factory) {
    const int index = CategoryIndexFromBit(bit);
    if (index >= 0) create[index] = factory;
    return *this;
}

CategoryFactory CategoryFactoryTable::Get(DWORD bit) const {
    const int index = CategoryIndexFromBit(bit);
    return index >= 0 ? create[index] : nullptr;
}

CScanManager::CScanManager(const CategoryFactoryTable& factories)
    : m_factories(factories),
      m_backupHolder(std::make_unique<BackupHolder>()),
      m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // A plain copy of the handle that m_stopEvent owns. Categories receive the address of this
    // member, so the engine has to stay at the same place in memory while they exist.
    m_hStopEvent = m_stopEvent.Get();
    m_pBackupHolder = m_backupHolder.get();
    m_pBackupHolder->m_strDescription = GetLangString(L"AFX_IDS_APP_TITLE", kLangSection, std::wstring());
}

CScanManager::~CScanManager() {
    if (!StopWorkers(kWorkerExitWaitMs)) {
        // A worker that did not stop in time may still use the categories, the holder and the
        // stop event: leave them to the end of the process rather than free them under it.
        WriteLog(L"Scan engine: a worker did not stop in time; its data is left in place");
        for (auto& slot : m_categories) slot.release();
        {
            ScopedLock lock(m_removedLock);
            // Each pointer gives up its record first, so the clear below destroys empty pointers
            // and no record.
            for (auto& problem : m_removedProblems) problem.release();
            m_removedProblems.clear();
        }
        m_backupHolder.release();
        m_stopEvent.Release();
        for (auto& worker : m_workers) worker.Release();
    }
}

std::unique_ptr<CCategory> CScanManager::MakeCategory(DWORD bit) const {
    CategoryFactory factory = m_factories.Get(bit);
    return factory ? factory() : nullptr;
}

// The count is stored as given, not compared with what was created. m_dwCategoryMask, which the
// repair worker reads, is not set here; RefreshMask derives it from the slots.
bool CScanManager::CreateCategories(DWORD mask, int count) {
    if (IsWorkerRunning()) return false;
    DeleteCategories();
    // The event is manual reset, so a stop request from an earlier run would otherwise still be
    // set and end the next run at its first category.
    if (m_hStopEvent) ResetEvent(m_hStopEvent);
    // Read as a signed number, a mask of 0 or one with the top bit set creates nothing, although
    // the old categories are already gone. Mask 0x3 fills slots 0 and 1.
    if (static_cast<int>(mask) > 0) {
        for (int i = 0; i < kCategoryCount; ++i) {
            const DWORD bit = GetCategoryBit(i);
            if (!(mask & bit)) continue;
            std::unique_ptr<CCategory> category = MakeCategory(bit);
            if (!category) continue;
            category->BindContext(&m_hStopEvent, m_pBackupHolder);
            category->SetScanManager(this);
            m_categories[i] = std::move(category);
        }
    }
    m_nCategoryCount = count;
    CopyUserLists();
    return true;
}

bool CScanManager::DeleteCategories() {
    if (IsWorkerRunning()) return false;
    for (auto& slot : m_categories) slot.reset();
    // Declared outside the locked block so that the records are destroyed when the method returns,
    // after the lock has been given back; under the lock the lists are just swapped.
    ProblemList removed;
    {
        ScopedLock lock(m_removedLock);
        removed.swap(m_removedProblems);
    }
    return true;
}

void CScanManager::KeepRemovedProblem(std::unique_ptr<CProblem> problem) {
    if (!problem) return;
    ScopedLock lock(m_removedLock);
    m_removedProblems.push_back(std::move(problem));
}

size_t CScanManager::GetRemovedProblemCount() const {
    ScopedLock lock(m_removedLock);
    return m_removedProblems.size();
}

// Slots 1 and 3 filled, for example, give mask 0xA and count 2. Categories placed by SetCategory
// get their stop event and backup holder here.
void CScanManager::RefreshMask() {
    // The worker reads the categories' context pointers; leave them alone while it runs.
    if (IsWorkerRunning()) return;
    DWORD mask = 0;
    int count = 0;
    for (int i = 0; i < kCategoryCount; ++i) {
        CCategory* category = m_categories[i].get();
        if (!category) continue;
        category->BindContext(&m_hStopEvent, m_pBackupHolder);
        category->SetScanManager(this);
        mask |= GetCategoryBit(i);
        ++count;
    }
    if (count > 0) {
        m_dwCategoryMask = mask;
        m_nCategoryCount = count;
    }
}

void CScanManager::ResetCounters() {
    m_hNotifyWnd = nullptr;
    m_pProgressBar = nullptr;
    m_pStatusText = nullptr;
}

// Passing null empties the slot. Just the engine pointer is set here, so a category placed this
// way still needs RefreshMask before it has the stop event and the backup holder.
bool CScanManager::SetCategory(DWORD bit, std::unique_ptr<CCategory> category) {
    const int index = CategoryIndexFromBit(bit);
    if (index < 0 || IsWorkerRunning()) return false;
    if (category) category->SetScanManager(this);
    m_categories[index] = std::move(category);
    return true;
}

CCategory* CScanManager::GetCategoryByBit(DWORD bit) const {
    const int index = CategoryIndexFromBit(bit);
    return index >= 0 ? m_categories[index].get() : nullptr;
}

bool CScanManager::GetProblemArray(int bit, ProblemList*& problems, int& count) const {
    if (bit <= 0) return false;
    CCategory* category = GetCategoryByBit(static_cast<DWORD>(bit));
    if (!category) return false;
    // Points into the category itself, so it is valid only until that category is deleted or its
    // slot is replaced. When the method returns false, both outputs keep their old values.
    problems = &category->m_arrProblems;
    count = static_cast<int>(category->m_arrProblems.size());
    return true;
}

int CScanManager::GetProblemCount(int bit) const {
    if (bit <= 0) return 0;
    CCategory* category = GetCategoryByBit(static_cast<DWORD>(bit));
    if (!category) return 0;
    // While a worker appends (scan) or erases (repair), the list itself may be moving; its
    // published count is what another thread can read.
    if (IsWorkerRunning()) return category->GetProblemCount();
    return static_cast<int>(category->m_arrProblems.size());
}

int CScanManager::GetTotalProblemCount() const {
    int total = 0;
    for (int i = 0; i < kCategoryCount; ++i) total += GetProblemCount(static_cast<int>(GetCategoryBit(i)));
    return total;
}

int CScanManager::GetCheckedProblemCount() const {
    int total = 0;
    for (const auto& slot : m_categories) {
        if (slot) total += slot->CountChecked();
    }
    return total;
}

void CScanManager::CopyUserLists() {
    CKUVApp& app = GetApp();
    // Both lists are copied under one lock, so the copy cannot mix states from before and after a
    // change made under that lock.
    ScopedLock lock(app.m_ListLock);
    m_userLists.m_arrExcludeList = app.m_arrExcludeList;
    m_userLists.m_arrTempHLList = app.m_arrTempHLList;
}

void CScanManager::ForgetEndedWorkers() {
    std::vector<UniqueHandle> running;
    for (auto& worker : m_workers) {
        // A wait of 0 ms merely asks whether the thread has ended: a timeout means it still runs
        // and its handle is kept. The other handles stay in the old vector, which goes away on
        // return.
        if (worker && WaitForSingleObject(worker.Get(), 0) == WAIT_TIMEOUT) running.push_back(std::move(worker));
    }
    m_workers.swap(running);
}

bool CScanManager::StartWorker(bool scan) {
    if (IsWorkerRunning()) return false;
    ForgetEndedWorkers();
    if (!scan && !m_workers.empty()) {
        // A repair worker un-counts itself before its end message but holds the repair guard
        // until that message is handled; a repair started meanwhile would find the guard taken
        // and end without a word, leaving its screen waiting for good. The earlier threads
        // only have the guard left to give back: give them a moment, else refuse. Sent
        // messages are not let through here, as the screen would then see the earlier run's
        // end message in the middle of starting the next one.
        std::vector<HANDLE> earlier;
        for (auto& worker : m_workers) earlier.push_back(worker.Get());
        // With "wait for all", success returns a value below the number of handles; a timeout
        // (258) or a failure lies above it. For one earlier thread, 0 means it has ended and 258
        // leads to the refusal.
        if (WaitForMultipleObjects(static_cast<DWORD>(earlier.size()), earlier.data(), TRUE, kWorkerLeaveWaitMs) >=
            WAIT_OBJECT_0 + earlier.size()) {
            WriteLog(L"Scan engine: a repair is not started while the last one is still ending");
            return false;
        }
        ForgetEndedWorkers();
    }
    // Counted before the thread exists, because the worker lowers the count itself. Counting
    // afterwards would let a quick worker take it below zero, and a second start could slip in
    // between.
    ++m_nActiveWorkers;
    if (scan) ++m_nScanWorkers;
    CScanManager* self = this;
    UniqueHandle thread =
        StartThread([self, scan] { scan ? RunScanWorker(self) : RunCleanWorker(self); });
    // No worker body will run to lower the counts, so they are taken back here; otherwise the
    // engine would look busy for good.
    if (!thread) {
        if (scan) --m_nScanWorkers;
        --m_nActiveWorkers;
        return false;
    }
    m_workers.push_back(std::move(thread));
    return true;
}

bool CScanManager::StartScan() {
    // Tested before the copy, not just in StartWorker, because a running worker may be reading the
    // lists that CopyUserLists overwrites.
    if (IsWorkerRunning()) return false;
    CopyUserLists();
    return StartWorker(true);
}

bool CScanManager::StartClean() { return StartWorker(false); }

// A timeout of 0 tests once and returns. With INFINITE the computed deadline is ignored.
bool CScanManager::WaitForWorkers(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        ForgetEndedWorkers();
        // Both tests are needed. A worker started directly through ScanThreadProc is counted but
        // has no handle here, while a kept thread that has lowered its count may still be
        // finishing its last steps.
        if (m_workers.empty() && !IsWorkerRunning()) return true;
        const ULONGLONG now = GetTickCount64();
        if (timeoutMs != INFINITE && now >= deadline) return false;
        // Waits in steps of at most 50 ms, so that the end of a worker without a kept handle is
        // noticed too. With 20 ms left before the deadline the step is 20 ms.
        DWORD slice = 50;
        if (timeoutMs != INFINITE && deadline - now < slice) slice = static_cast<DWORD>(deadline - now);
        std::vector<HANDLE> handles;
        for (auto& worker : m_workers) handles.push_back(worker.Get());
        const DWORD rc = handles.empty()
                             ? MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_SENDMESSAGE)
                             : MsgWaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                                         slice, QS_SENDMESSAGE);
        if (rc == WAIT_OBJECT_0 + handles.size()) {
            // A worker waits in SendMessage for a window of this thread: let it through.
            MSG msg;
            // The peek itself delivers the waiting sent messages to their window procedures.
            // Posted messages are left in the queue, so no ordinary input is handled in the middle
            // of the wait.
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

bool CScanManager::StopWorkers(DWORD timeoutMs) {
    // Set only when there is something to stop, so stopping an idle engine leaves no request
    // behind for the next run.
    if (m_hStopEvent && (IsWorkerRunning() || !m_workers.empty())) SetEvent(m_hStopEvent);
    return WaitForWorkers(timeoutMs);
}

bool CScanManager::DuplicateIndexContains(const std::wstring& duplicateKey) const {
    return m_duplicateKeys.count(duplicateKey) != 0;
}

void CScanManager::DuplicateIndexAdd(const std::wstring& duplicateKey) { m_duplicateKeys.insert(duplicateKey); }

// Starts from the problems the categories already hold, so findings of this scan are also tested
// against those. Problems with an empty key are left out. The flag is raised last, once the set is
// complete.
void CScanManager::BeginDuplicateIndex() {
    m_duplicateKeys.clear();
    for (const auto& slot : m_categories) {
        if (!slot) continue;
        for (const auto& problem : slot->m_arrProblems) {
            if (!problem) continue;
            std::wstring key = DuplicateKeyOf(*problem);
            if (!key.empty()) m_duplicateKeys.insert(std::move(key));
        }
    }
    m_bDuplicateIndexActive = true;
}

void CScanManager::EndDuplicateIndex() {
    m_bDuplicateIndexActive = false;
    m_duplicateKeys.clear();
}

int RunCategory(CScanManager* pEngine, CCategory* pCategory, DWORD bit, bool bScan) {
    if (!pEngine || !pCategory) return 0;
    // Tested before any message goes out, so a category skipped by a stop is not announced to the
    // window at all.
    if (pCategory->IsStopped()) return kScanStopped;
    if (bScan) SendToNotify(*pEngine, WM_SCAN_CATEGORY_PREPARE, 0, 0);
    // As these messages are sent, the window has finished handling them before the category starts
    // its work.
    SendToNotify(*pEngine, WM_SCAN_CATEGORY_BEGIN, bit, bScan ? 1 : 0);
    const int result = bScan ? pCategory->Scan() : pCategory->FixProblems();
    if (bScan && result != kScanStopped) SendToNotify(*pEngine, WM_SCAN_CATEGORY_DONE, bit, 1);
    return result;
}

UINT ScanThreadProc(void* pEngine) {
    auto* engine = static_cast<CScanManager*>(pEngine);
    if (!engine) return 0;
    // Counts itself because it is entered without StartWorker, which counts first and then calls
    // the worker body directly. Going through both would count one worker twice.
    ++engine->m_nActiveWorkers;
    ++engine->m_nScanWorkers;
    return CScanManager::RunScanWorker(engine);
}

UINT CleanThreadProc(void* pEngine) {
    auto* engine = static_cast<CScanManager*>(pEngine);
    if (!engine) return 0;
    ++engine->m_nActiveWorkers;
    return CScanManager::RunCleanWorker(engine);
}

UINT CScanManager::RunScanWorker(CScanManager* engine) {
    // The file tests of the categories must see the native system folders. Redirection is
    // never turned back on: the thread ends with the scan.
    PVOID oldRedirection = nullptr;
    Wow64DisableFsRedirection(&oldRedirection);

    CKUVApp& app = GetApp();
    app.m_bScanRunning = true;
    // Taken once at the start, so progress texts keep going to this window even if the engine's
    // notify window is changed during the scan.
    ScanProgressWindow = engine->m_hNotifyWnd.load();
    ScanProgressGroup = 1;
    int result = 0;
    try {
        DWORD mask = 0;
        int count = 0;
        if (engine->m_pScanArea) {
            engine->m_pScanArea->GetCheckedCategoryMask(mask, count);
        } else {
            mask = ExistingMask(*engine);
        }
        engine->BeginDuplicateIndex();
        for (int position = 0; position < kCategoryCount && result != kScanStopped; ++position) {
            // Updated before the mask test, so the group also advances over categories that are
            // not part of this scan: position 5 moves it from 1 to 2.
            ScanProgressGroup = PositionGroup(position);
            const DWORD bit = CategoryScanOrder[position];
            if (!(mask & bit)) continue;
            // A checked bit without a category yields 0 here, and the scan goes on with the next
            // position.
            result = RunCategory(engine, engine->GetCategoryByBit(bit), bit, true);
            HWND progress = ScanProgressWindow.load();
            if (progress) {
                PostMessageW(progress, WM_SCAN_PROGRESS_TEXT, reinterpret_cast<WPARAM>(&EmptyProgressText()), 0);
            }
        }
    } catch (...) {
        // A category that failed leaves a scan that did not run to its end.
        WriteLog(L"Scan worker: a category failed; the scan ends as stopped");
        result = kScanStopped;
    }
    // Placed after the catch so that it runs on every path, and before the counts drop, because
    // from then on another thread may change the lists the index was built from.
    engine->EndDuplicateIndex();

    app.m_bScanRunning = false;
    // Read while the engine is still counted as busy. Once the counts are down the engine may be
    // changed or freed by its owner, so the code below uses local values alone.
    HWND notify = engine->m_hNotifyWnd.load();
    --engine->m_nScanWorkers;
    --engine->m_nActiveWorkers;
    if (notify && IsWindow(notify)) {
        PostMessageW(notify, result == kScanStopped ? WM_SCAN_STOPPED : WM_SCAN_FINISHED, 1, 0);
    }
    return 0;
}

UINT CScanManager::RunCleanWorker(CScanManager* engine) {
    CriticalSection& guard = CleanGuard();
    if (!guard.TryLock()) {
        // Another repair holds the guard. This worker ends without an end message, so its count
        // must be lowered here; StartWorker waits for earlier threads to keep a new repair from
        // getting this far.
        --engine->m_nActiveWorkers;
        return 0;
    }
    CKUVApp& app = GetApp();
    app.m_bCleanRunning = true;
    int result = 0;
    // Apartment-threaded for the shell's recycle bin and URL history; left initialised
    // until the thread ends.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    try {
        HWND bar = engine->m_pProgressBar.load();
        if (bar) {
            SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, kCategoryCount));
            SendMessageW(bar, PBM_SETPOS, 0, 0);
        }
        for (int position = 0; position < kCategoryCount; ++position) {
            const DWORD bit = CategoryScanOrder[position];
            // The mask is the one RefreshMask stored, not the boxes of the scan-area page. A bit
            // whose slot is empty is logged with count 0 and passed over.
            if (engine->m_dwCategoryMask & bit) {
                CCategory* category = engine->GetCategoryByBit(bit);
                const int problems = category ? static_cast<int>(category->m_arrProblems.size()) : 0;
                WriteLog(FormatString(L"Cleaning Section %d : Count : %d ", position, problems));
                result = RunCategory(engine, category, bit, false);
            }
            // Read again after each category, since ResetCounters may have cleared the bar while
            // the repair ran.
            bar = engine->m_pProgressBar.load();
            if (bar) {
                SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
                InvalidateRect(bar, nullptr, TRUE);
            }
            if (result == kScanStopped) break;
        }
    } catch (...) {
        WriteLog(L"Clean worker: a repair failed; the run ends as stopped");
        result = kScanStopped;
    }

    app.m_bCleanRunning = false;
    HWND notify = engine->m_hNotifyWnd.load();
    --engine->m_nActiveWorkers;
    // Sent, not posted: the screen ends the backup session and saves the results while this
    // worker still holds the guard. The engine is not touched after the count went down.
    if (notify) SendMessageW(notify, result == kScanStopped ? WM_CLEAN_STOPPED : WM_CLEAN_FINISHED, 0, 0);
    WriteLog(L"Thread clean done");
    // Given back last, after the window has handled the end message, so no other repair can begin
    // while the handler is still at work.
    guard.Unlock();
    return 0;
}

