// The scan engine: the category table, creating and binding categories, the scan and repair
// workers with the messages they send and post to a window of the test, the stop request,
// and that nothing is created, deleted or started twice while a worker runs.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/App.h"
#include "framework/Handle.h"
#include "framework/Lock.h"
#include "framework/Thread.h"
#include "scan/RepairServices.h"
#include "scan/ResultsFile.h"
#include "scan/ScanManager.h"
#include "scan/ScanMessages.h"
#include "scan/ScanSeams.h"
#include "tests/scan/enginesupport/ScanEngineTestSupport.h"

namespace {

using scantest::TestCategory;
using scantest::TestSystem;

// Compared by value so that whole message sequences can be checked with one EXPECT_EQ; the stream
// operator makes a mismatch readable in the test output.
struct Msg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Msg& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << "{" << m.msg << ", " << m.wParam << ", " << m.lParam << "}";
}

// What the test window received: messages sent from another thread, and messages posted.
struct Recording {
    std::vector<Msg> sent;
    std::vector<Msg> posted;
    std::vector<DWORD> scanned;  // category bits in the order their Scan ran
};
// The window procedure fills the two message lists on the thread that owns the window, while
// scanned is filled on the thread that runs Scan. Tests with a worker therefore read scanned after
// WaitForWorkers has returned.
Recording g_received;
// What the window does on a message sent to it, after recording it (a screen's handler).
std::function<void(UINT)> g_onSent;

LRESULT CALLBACK RecorderProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The progress bar messages PBM_SETRANGE and PBM_SETPOS are WM_USER + 1 and WM_USER + 2, so a
    // recorder window standing in for the bar records them as well.
    if (msg >= WM_USER && msg <= WM_USER + 200) {
        // InSendMessage is true only while handling a message that another thread sent; a message
        // sent from the window's own thread would be listed as posted.
        const bool sent = InSendMessage() != FALSE;
        (sent ? g_received.sent : g_received.posted).push_back({msg, wParam, lParam});
        // The sending thread is still waiting in its send call here, so the hook runs at a moment
        // when the worker cannot go on.
        if (sent && g_onSent) g_onSent(msg);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

HWND MakeRecorderWindow() {
    // The static initializer registers the class once per process, so later calls only create
    // another window of it.
    static const ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QpxScanEngineRecorder";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, L"QpxScanEngineRecorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Both lists are searched because the end of a scan is posted whereas the end of a repair is sent.
bool GotMessage(UINT msg) {
    for (const Msg& m : g_received.posted) {
        if (m.msg == msg) return true;
    }
    for (const Msg& m : g_received.sent) {
        if (m.msg == msg) return true;
    }
    return false;
}

// Dispatches this thread's messages until done() or the time-out.
template <class Pred>
bool PumpUntil(Pred done, DWORD timeoutMs = 10000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    // The condition is tested before anything is dispatched, so one that already holds returns at
    // once and leaves pending messages in the queue.
    while (!done()) {
        if (GetTickCount64() > end) return false;
        // The wait lasts at most 20 ms because a condition may depend on an event or a flag that
        // brings no message. The PeekMessageW loop also lets messages sent by other threads
        // through; without it a worker that sends to the test window would block.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

// Every bit gets a category of the tests'; what its Scan does is set per test.
std::function<int(TestCategory&, DWORD)> g_onScan;

// The bit is a template argument, so each table entry gets a function of its own that needs no
// parameter. The bit is recorded before the test's hook runs, and without a hook the scan counts
// as finished.
template <DWORD Bit>
std::unique_ptr<CCategory> MakeCategory() {
    auto c = std::make_unique<TestCategory>();
    c->onScan = [](TestCategory& self) {
        g_received.scanned.push_back(Bit);
        return g_onScan ? g_onScan(self, Bit) : kScanFinished;
    };
    return c;
}

CategoryFactoryTable AllTestCategories() {
    CategoryFactoryTable t;
    t.Set(0x1, &MakeCategory<0x1>).Set(0x2, &MakeCategory<0x2>).Set(0x4, &MakeCategory<0x4>);
    t.Set(0x8, &MakeCategory<0x8>).Set(0x10, &MakeCategory<0x10>).Set(0x20, &MakeCategory<0x20>);
    t.Set(0x40, &MakeCategory<0x40>).Set(0x80, &MakeCategory<0x80>).Set(0x100, &MakeCategory<0x100>);
    t.Set(0x200, &MakeCategory<0x200>).Set(0x400, &MakeCategory<0x400>).Set(0x800, &MakeCategory<0x800>);
    t.Set(0x1000, &MakeCategory<0x1000>).Set(0x2000, &MakeCategory<0x2000>);
    return t;
}

// Written out instead of taken from CategoryScanOrder, so that a change to the table makes the
// tests fail. The four category groups follow one another: five bits of group 1, two of group 2,
// four of group 3 and three of group 4.
const std::vector<DWORD> kFixedOrder = {0x2, 0x8, 0x10, 0x40, 0x1000, 0x1, 0x4, 0x20, 0x80, 0x200, 0x2000, 0x400, 0x800, 0x100};

class ScanArea : public IScanAreaSource {
public:
    explicit ScanArea(DWORD mask) : m_mask(mask) {}
    // The mask is handed over as it is, but only bits below 0x4000 are counted: 0x4801 gives a
    // count of 2 with bit 0x4000 still in the mask.
    void GetCheckedCategoryMask(DWORD& mask, int& count) override {
        mask = m_mask;
        count = 0;
        for (DWORD b = 1; b < 0x4000; b <<= 1) count += (m_mask & b) ? 1 : 0;
    }

private:
    DWORD m_mask;
};

// Sets up an engine with test categories and a recorder window for each test. The hooks and the
// recording are globals, so they are cleared before the engine exists, and the hooks again after
// it is gone.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        scantest::UseScratchDataFolder();
        g_received = Recording();
        g_onScan = nullptr;
        g_onSent = nullptr;
        m_wnd = MakeRecorderWindow();
        ASSERT_NE(nullptr, m_wnd);
        m_engine = std::make_unique<CScanManager>(AllTestCategories());
        m_engine->m_hNotifyWnd = m_wnd;
    }
    void TearDown() override {
        if (m_engine) {
            // The order matters here. The stop is requested first, then messages are pumped
            // because a worker may be waiting in a send to this thread, and only after it has
            // ended do the engine, the hooks and the window go.
            SetEvent(m_engine->m_hStopEvent);
            PumpUntil([this] { return !m_engine->IsWorkerRunning(); });
            m_engine->WaitForWorkers(5000);
        }
        m_engine.reset();
        g_onScan = nullptr;
        g_onSent = nullptr;
        SetRepairServices(RepairServices{});
        DestroyWindow(m_wnd);
    }
    bool RunScanToEnd() {
        if (!m_engine->StartScan()) return false;
        // The end message arrives while the worker may still be finishing, so the wait follows it;
        // after that the test can read what the worker wrote or start another one.
        return PumpUntil([] { return GotMessage(WM_SCAN_FINISHED) || GotMessage(WM_SCAN_STOPPED); }) &&
               m_engine->WaitForWorkers(5000);
    }
    // The sent messages of one category's scan.
    static std::vector<Msg> ScanMessagesOf(DWORD bit, bool done) {
        // A scan carries 1 in lParam of the begin and done messages; the begin message of a repair
        // is expected with 0.
        std::vector<Msg> m = {{WM_SCAN_CATEGORY_PREPARE, 0, 0}, {WM_SCAN_CATEGORY_BEGIN, bit, 1}};
        if (done) m.push_back({WM_SCAN_CATEGORY_DONE, bit, 1});
        return m;
    }
    size_t CountPosted(UINT msg) const {
        size_t n = 0;
        for (const Msg& m : g_received.posted) n += m.msg == msg ? 1 : 0;
        return n;
    }

    HWND m_wnd = nullptr;
    std::unique_ptr<CScanManager> m_engine;
};

TEST(CategoryTable, BitsOrderAndGroups) {
    EXPECT_EQ(0x1u, GetCategoryBit(0));
    EXPECT_EQ(0x2u, GetCategoryBit(1));
    EXPECT_EQ(0x2000u, GetCategoryBit(13));
    // Index 14 still gives a shifted bit although no category has it; 15 and negative indexes fall
    // back to the first bit.
    EXPECT_EQ(0x4000u, GetCategoryBit(14));
    EXPECT_EQ(0x1u, GetCategoryBit(15));
    EXPECT_EQ(0x1u, GetCategoryBit(-1));
    EXPECT_EQ(kFixedOrder, std::vector<DWORD>(CategoryScanOrder, CategoryScanOrder + kCategoryCount));
    for (int i = 0; i < kCategoryCount; ++i) {
        const CategoryInfo* info = GetCategoryInfo(i);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(1u << i, info->bit);
        // The position is the inverse of the scan order: bit 0x800 has index 11 but position 12,
        // because CategoryScanOrder[12] is 0x800.
        EXPECT_EQ(info->bit, CategoryScanOrder[info->position]);
    }
    EXPECT_EQ(nullptr, GetCategoryInfo(14));
    // Together the four group masks hold each of the 14 bits exactly once.
    EXPECT_EQ(0x1000u | 0x40 | 0x10 | 0x8 | 0x2, GetCategoryGroupMask(1));
    EXPECT_EQ(0x4u | 0x1, GetCategoryGroupMask(2));
    EXPECT_EQ(0x2000u | 0x200 | 0x80 | 0x20, GetCategoryGroupMask(3));
    EXPECT_EQ(0x400u | 0x800 | 0x100, GetCategoryGroupMask(4));
}

TEST_F(EngineTest, CreateBindAndLookUp) {
    EXPECT_EQ(0, m_engine->GetTotalProblemCount());
    ProblemList* list = nullptr;
    int count = -1;
    EXPECT_FALSE(m_engine->GetProblemArray(0x800, list, count));  // no category yet

    // The event is set beforehand so that the check below can tell that CreateCategories reset it.
    SetEvent(m_engine->m_hStopEvent);
    ASSERT_TRUE(m_engine->CreateCategories(0x800 | 0x1, 2));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m_engine->m_hStopEvent, 0));  // reset
    EXPECT_EQ(2, m_engine->m_nCategoryCount);
    EXPECT_EQ(0u, m_engine->m_dwCategoryMask);  // left as it was
    CCategory* startup = m_engine->GetCategoryByBit(0x800);
    ASSERT_NE(nullptr, startup);
    // The category holds the address of the engine's handle member, not a copy of the handle, so
    // it must not use that pointer once the engine is gone.
    EXPECT_EQ(&m_engine->m_hStopEvent, startup->m_pStopEvent);
    EXPECT_EQ(m_engine->m_pBackupHolder, startup->m_pBackupHolder);
    EXPECT_EQ(m_engine.get(), startup->GetScanManager());
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x2));
    // A lookup takes exactly one bit: 0x801 gives null although both of its categories exist.
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x801));
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x4000));
    EXPECT_FALSE(m_engine->GetProblemArray(0x3, list, count));
    EXPECT_FALSE(m_engine->GetProblemArray(0x4000, list, count));
    EXPECT_FALSE(m_engine->GetProblemArray(-1, list, count));
    ASSERT_TRUE(m_engine->GetProblemArray(0x800, list, count));
    // The caller gets the category's own list, so changes made through the pointer change the
    // category.
    EXPECT_EQ(&startup->m_arrProblems, list);
    EXPECT_EQ(0, count);

    ASSERT_TRUE(m_engine->CreateCategories(0, 5));  // deletes all, creates none, keeps the count
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x800));
    EXPECT_EQ(5, m_engine->m_nCategoryCount);
}

TEST_F(EngineTest, RefreshMaskBindsLoadedCategories) {
    m_engine->RefreshMask();  // nothing there: mask and count stay
    EXPECT_EQ(0u, m_engine->m_dwCategoryMask);
    auto loaded = std::make_unique<TestCategory>();
    TestCategory* raw = loaded.get();
    ASSERT_TRUE(m_engine->SetCategory(0x400, std::move(loaded)));
    ASSERT_TRUE(m_engine->SetCategory(0x20, std::make_unique<TestCategory>()));
    // SetCategory only stores the category; the stop event and the backup holder are connected by
    // RefreshMask, which has to run before loaded results are repaired.
    EXPECT_EQ(nullptr, raw->m_pStopEvent);
    m_engine->RefreshMask();
    EXPECT_EQ(0x420u, m_engine->m_dwCategoryMask);
    EXPECT_EQ(2, m_engine->m_nCategoryCount);
    EXPECT_EQ(m_engine->m_pBackupHolder, raw->m_pBackupHolder);
    SetEvent(m_engine->m_hStopEvent);
    EXPECT_TRUE(raw->IsStopped());  // a repair of loaded results can be stopped
}

TEST_F(EngineTest, ScanVisitsTheFixedOrderWithItsMessages) {
    ASSERT_TRUE(m_engine->CreateCategories(kAllCategoriesMask, kCategoryCount));
    // Starts as true and is cleared by a category that runs while the application's flag is off,
    // so one miss among the 14 is enough to fail the test. It is atomic because the worker writes
    // it.
    std::atomic<bool> busySeen{true};
    g_onScan = [&busySeen](TestCategory&, DWORD) {
        if (!GetApp().m_bScanRunning) busySeen = false;
        return kScanFinished;
    };
    ASSERT_TRUE(RunScanToEnd());
    EXPECT_EQ(kFixedOrder, g_received.scanned);
    std::vector<Msg> expected;
    for (DWORD bit : kFixedOrder) {
        const auto m = ScanMessagesOf(bit, true);
        expected.insert(expected.end(), m.begin(), m.end());
    }
    // The whole sequence is compared: 14 categories with three messages each, 42 in all, so an
    // extra, missing or misplaced message shows up.
    EXPECT_EQ(expected, g_received.sent);
    EXPECT_EQ(14u, CountPosted(WM_SCAN_PROGRESS_TEXT));
    ASSERT_FALSE(g_received.posted.empty());
    EXPECT_EQ((Msg{WM_SCAN_FINISHED, 1, 0}), g_received.posted.back());
    EXPECT_EQ(0u, CountPosted(WM_SCAN_STOPPED));
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(GetApp().m_bScanRunning);
}

TEST_F(EngineTest, ScanAreaPageChoosesTheCategories) {
    ASSERT_TRUE(m_engine->CreateCategories(kAllCategoriesMask, kCategoryCount));
    // Bit 0x4000 belongs to no category and must be passed over. The result also shows the fixed
    // order, with 0x1 visited before 0x800.
    ScanArea area(0x800 | 0x1 | 0x4000);
    m_engine->m_pScanArea = &area;
    ASSERT_TRUE(RunScanToEnd());
    EXPECT_EQ((std::vector<DWORD>{0x1, 0x800}), g_received.scanned);
    EXPECT_EQ(2u, CountPosted(WM_SCAN_PROGRESS_TEXT));

    // Nothing checked: nothing visited, and the scan still counts as finished.
    g_received = Recording();
    ScanArea none(0);
    m_engine->m_pScanArea = &none;
    ASSERT_TRUE(RunScanToEnd());
    EXPECT_TRUE(g_received.scanned.empty());
    EXPECT_TRUE(g_received.sent.empty());
    EXPECT_EQ((std::vector<Msg>{{WM_SCAN_FINISHED, 1, 0}}), g_received.posted);
    // The engine keeps a plain pointer to the local page object, so it is cleared before that
    // object goes out of scope.
    m_engine->m_pScanArea = nullptr;
}

TEST_F(EngineTest, StopDuringFileTypesEndsTheScan) {
    ASSERT_TRUE(m_engine->CreateCategories(kAllCategoriesMask, kCategoryCount));
    g_onScan = [](TestCategory& self, DWORD bit) {
        if (bit != 0x4) return kScanFinished;
        // The stop is set through the category's own pointer, which reaches the engine's event and
        // so ends the whole run, not only this category.
        SetEvent(*self.m_pStopEvent);
        return self.IsStopped() ? kScanStopped : kScanFinished;
    };
    ASSERT_TRUE(RunScanToEnd());
    // Bit 0x4 is at index 6 of the fixed order, so seven categories start: six end with a done
    // message and the seventh is stopped without one.
    EXPECT_EQ(std::vector<DWORD>(kFixedOrder.begin(), kFixedOrder.begin() + 7), g_received.scanned);
    std::vector<Msg> expected;
    for (size_t i = 0; i < 7; ++i) {
        const auto m = ScanMessagesOf(kFixedOrder[i], i != 6);  // no "done" for the stopped one
        expected.insert(expected.end(), m.begin(), m.end());
    }
    EXPECT_EQ(expected, g_received.sent);
    EXPECT_EQ(7u, CountPosted(WM_SCAN_PROGRESS_TEXT));
    EXPECT_EQ((Msg{WM_SCAN_STOPPED, 1, 0}), g_received.posted.back());
    EXPECT_EQ(0u, CountPosted(WM_SCAN_FINISHED));
}

TEST_F(EngineTest, StoppedCategoryIsNotStarted) {
    ASSERT_TRUE(m_engine->CreateCategories(0x800, 1));
    CCategory* c = m_engine->GetCategoryByBit(0x800);
    // A missing category gives 0, which the test keeps apart from the stopped result that a set
    // event gives for an existing one.
    EXPECT_EQ(0, RunCategory(m_engine.get(), nullptr, 0x800, true));
    SetEvent(m_engine->m_hStopEvent);
    EXPECT_EQ(kScanStopped, RunCategory(m_engine.get(), c, 0x800, true));
    // The condition never holds, so this simply dispatches messages for 50 ms and gives any stray
    // one time to be recorded.
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(g_received.sent.empty());
    EXPECT_TRUE(g_received.scanned.empty());
}

TEST_F(EngineTest, NothingIsReplacedOrStartedWhileAWorkerRuns) {
    ASSERT_TRUE(m_engine->CreateCategories(0x800, 1));
    // Both events are manual-reset and stay set once signalled, so it does not matter which thread
    // arrives first. entered reports that the worker is inside Scan, release lets it go on.
    UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE enteredH = entered.Get(), releaseH = release.Get();
    g_onScan = [enteredH, releaseH](TestCategory&, DWORD) {
        SetEvent(enteredH);
        // The limit of ten seconds lets the worker end even if a failed check returns from the
        // test before release is set.
        WaitForSingleObject(releaseH, 10000);
        return kScanFinished;
    };
    ASSERT_TRUE(m_engine->StartScan());
    // The worker sends messages to this thread before it reaches Scan, so the event is polled
    // while pumping; a plain wait would leave both threads waiting for each other.
    ASSERT_TRUE(PumpUntil([enteredH] { return WaitForSingleObject(enteredH, 0) == WAIT_OBJECT_0; }));
    EXPECT_TRUE(m_engine->IsWorkerRunning());
    EXPECT_FALSE(m_engine->StartScan());
    EXPECT_FALSE(m_engine->StartClean());
    EXPECT_FALSE(m_engine->CreateCategories(0x1, 1));
    EXPECT_FALSE(m_engine->DeleteCategories());
    EXPECT_FALSE(m_engine->SetCategory(0x1, std::make_unique<TestCategory>()));
    // The refused calls must leave the categories as they were: the one being scanned is still
    // there and no new one was added.
    EXPECT_NE(nullptr, m_engine->GetCategoryByBit(0x800));
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x1));
    SetEvent(releaseH);
    ASSERT_TRUE(PumpUntil([] { return GotMessage(WM_SCAN_FINISHED); }));
    ASSERT_TRUE(m_engine->WaitForWorkers(5000));
    EXPECT_TRUE(m_engine->DeleteCategories());  // the end message's handler may do this
}

TEST_F(EngineTest, UserListsAreCopiedAtTheStartAndDuplicatesSpanCategories) {
    // The replaced system calls stay in force until the end of the test and so cover the whole
    // scan.
    ScopedScanSystemCalls system(TestSystem(false));
    CKUVApp& app = GetApp();
    {
        ScopedLock lock(app.m_ListLock);
        app.m_arrExcludeList = {L"QpxExcludedArea"};
    }
    // Bit 0x2 comes before 0x800 in the scan order, so its category is the one that keeps the
    // shared finding.
    ASSERT_TRUE(m_engine->CreateCategories(0x2 | 0x800, 2));
    g_onScan = [&app](TestCategory& self, DWORD bit) {
        // The interface changes its list while the scan runs; the scan keeps its copy.
        {
            ScopedLock lock(app.m_ListLock);
            app.m_arrExcludeList.clear();
        }
        self.AddProblem(0, 41, &self, L"HKEY_CURRENT_USER\\Software\\QpxExcludedArea\\Run", L"v", L"", L"");
        // The types differ, 13 and 41, while key, value name and data agree. The second is still
        // dropped, so neither the type nor the category makes a finding a new one.
        self.AddProblem(0, bit == 0x2 ? 13 : 41, &self, L"HKEY_CURRENT_USER\\Software\\QpxShared\\Run", L"v", L"d", L"");
        return kScanFinished;
    };
    ASSERT_TRUE(RunScanToEnd());
    EXPECT_EQ(1, m_engine->GetProblemCount(0x2));  // found first
    EXPECT_EQ(0, m_engine->GetProblemCount(0x800));  // the same finding again
    EXPECT_EQ(1, m_engine->GetTotalProblemCount());
}

TEST_F(EngineTest, ExitStopsARunningWorkerBeforeFreeing) {
    ASSERT_TRUE(m_engine->CreateCategories(0x800, 1));
    std::atomic<bool> sawStop{false};
    g_onScan = [&sawStop](TestCategory& self, DWORD) {
        // Polls for at most about five seconds. The four-second limit below is shorter, so an
        // engine that merely waited for this loop to run out would fail the test.
        for (int i = 0; i < 500 && !self.IsStopped(); ++i) Sleep(10);
        sawStop = self.IsStopped();
        return kScanStopped;
    };
    // Destroying the engine blocks this thread without dispatching messages, so a worker sending
    // to the test window would never return.
    m_engine->m_hNotifyWnd = nullptr;  // the worker must not wait on this thread
    ASSERT_TRUE(m_engine->StartScan());
    // Gives the worker time to enter Scan. A category is not started once the stop is set, so
    // without the pause sawStop could stay false.
    Sleep(50);
    const ULONGLONG start = GetTickCount64();
    m_engine.reset();  // sets the stop event and waits
    EXPECT_TRUE(sawStop);
    EXPECT_LT(GetTickCount64() - start, 4000u);
}

// ---- The repair worker ----

std::atomic<int> g_fixCalls{0};
// The test thread sets these handles and the worker reads them, hence the atomics. A null handle
// means the replacement repair neither signals nor waits.
std::atomic<HANDLE> g_fixEntered{nullptr};
std::atomic<HANDLE> g_fixRelease{nullptr};
std::atomic<int> g_fixResult{kScanFinished};

// Stands in for the repair of one category. The count goes up before the signal, so a test that
// has seen the entered event can rely on it.
int CountingFixProblems(CCategory&) {
    ++g_fixCalls;
    if (HANDLE e = g_fixEntered.load()) SetEvent(e);
    if (HANDLE r = g_fixRelease.load()) WaitForSingleObject(r, 10000);
    return g_fixResult.load();
}

class CleanTest : public EngineTest {
protected:
    // The base set-up comes first because it builds the engine; the base TearDown later puts a
    // default RepairServices back, so the replacement does not leak into other tests.
    void SetUp() override {
        EngineTest::SetUp();
        g_fixCalls = 0;
        g_fixEntered = nullptr;
        g_fixRelease = nullptr;
        g_fixResult = kScanFinished;
        RepairServices services;
        services.FixProblems = &CountingFixProblems;
        SetRepairServices(services);
    }
};

TEST_F(CleanTest, RepairOfOneCategoryLogsItsSectionAndMovesTheBar) {
    auto startup = std::make_unique<TestCategory>();
    for (int i = 0; i < 3; ++i) startup->AppendProblem(std::make_unique<CProblem>());
    ASSERT_TRUE(m_engine->SetCategory(0x800, std::move(startup)));
    m_engine->RefreshMask();
    HWND bar = MakeRecorderWindow();  // records the progress bar's messages
    m_engine->m_pProgressBar = bar;
    // The log may already hold text of earlier tests, so only what follows this mark is counted.
    const size_t mark = scantest::ReadLogText().size();
    ASSERT_TRUE(m_engine->StartClean());
    ASSERT_TRUE(PumpUntil([] { return GotMessage(WM_CLEAN_FINISHED); }));
    ASSERT_TRUE(m_engine->WaitForWorkers(5000));
    EXPECT_EQ(1, g_fixCalls.load());
    // The run passes all 14 positions but logs a section only for the single category that exists.
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"Cleaning Section "));
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"Cleaning Section 12 : Count : 3 "));
    EXPECT_EQ(1u, scantest::CountInLogSince(mark, L"Thread clean done"));
    std::vector<Msg> expected = {{WM_SCAN_CATEGORY_BEGIN, 0x800, 0}, {WM_CLEAN_FINISHED, 0, 0}};
    std::vector<Msg> toNotify, toBar;
    // Both windows share the recorder; the bar's messages are the PBM_ ones.
    for (const Msg& m : g_received.sent) (m.msg == PBM_SETRANGE || m.msg == PBM_SETPOS ? toBar : toNotify).push_back(m);
    EXPECT_EQ(expected, toNotify);
    // One range message and 15 position messages. Entry 1 is covered by the count only; entries 2
    // to 15 are checked to be positions 0 to 13, so the bar also moves past categories that do not
    // exist.
    ASSERT_EQ(16u, toBar.size());
    EXPECT_EQ((Msg{PBM_SETRANGE, 0, MAKELPARAM(0, 14)}), toBar[0]);
    for (int i = 0; i < 14; ++i) EXPECT_EQ((Msg{PBM_SETPOS, static_cast<WPARAM>(i), 0}), toBar[2 + i]);
    EXPECT_FALSE(GetApp().m_bCleanRunning);
    DestroyWindow(bar);
}

TEST_F(CleanTest, SecondRepairWorkerEndsAtOnceAndAStopEndsTheRun) {
    ASSERT_TRUE(m_engine->SetCategory(0x1, std::make_unique<TestCategory>()));
    ASSERT_TRUE(m_engine->SetCategory(0x800, std::make_unique<TestCategory>()));
    m_engine->RefreshMask();
    UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_fixEntered = entered.Get();
    g_fixRelease = release.Get();
    // With this result the run has to end after the category repaired first, although a second one
    // is present.
    g_fixResult = kScanStopped;
    ASSERT_TRUE(m_engine->StartClean());
    HANDLE enteredH = entered.Get();
    ASSERT_TRUE(PumpUntil([enteredH] { return WaitForSingleObject(enteredH, 0) == WAIT_OBJECT_0; }));
    // A worker started past the engine finds the guard taken and leaves everything alone.
    EXPECT_EQ(0u, CleanThreadProc(m_engine.get()));
    // The worker that was turned away must not clear the flag either, as it still belongs to the
    // one waiting in its repair.
    EXPECT_TRUE(GetApp().m_bCleanRunning);
    EXPECT_EQ(1, g_fixCalls.load());
    // The first worker may only go on now; released earlier, it could have given up the guard
    // before the second one tried it.
    SetEvent(release.Get());
    ASSERT_TRUE(PumpUntil([] { return GotMessage(WM_CLEAN_STOPPED); }));
    ASSERT_TRUE(m_engine->WaitForWorkers(5000));
    EXPECT_EQ(1, g_fixCalls.load());  // the stop ended the run after the first category
    EXPECT_FALSE(GotMessage(WM_CLEAN_FINISHED));
}

// The repair screen's handler of the end message runs while the worker waits holding the
// repair guard: what it does there (save the results, delete the categories) must neither
// block nor be refused, and a repair started before the guard is free must be refused rather
// than started as a worker that ends without a word.
TEST_F(CleanTest, EndMessageHandlerIsNotBlockedAndNoSilentRepairStarts) {
    auto startup = std::make_unique<TestCategory>();
    startup->AppendProblem(std::make_unique<CProblem>());
    ASSERT_TRUE(m_engine->SetCategory(0x800, std::move(startup)));
    m_engine->RefreshMask();
    const std::wstring path = GetResultsFilePath();
    // restarted begins as true, so the check below passes only if the handler ran and StartClean
    // refused.
    bool handled = false, saved = false, deleted = false, restarted = true;
    g_onSent = [&](UINT msg) {
        // The hook stays installed for the second repair further down; the flag keeps it from
        // saving, deleting and starting again there.
        if (msg != WM_CLEAN_FINISHED || handled) return;
        handled = true;
        saved = SaveProblemsToFile(*m_engine, path);
        deleted = m_engine->DeleteCategories();
        restarted = m_engine->StartClean();
    };
    ASSERT_TRUE(m_engine->StartClean());
    ASSERT_TRUE(PumpUntil([] { return GotMessage(WM_CLEAN_FINISHED); }));
    ASSERT_TRUE(m_engine->WaitForWorkers(5000));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(restarted);
    EXPECT_EQ(nullptr, m_engine->GetCategoryByBit(0x800));

    // Once the earlier worker has ended, the next repair starts and reports its end.
    g_received = Recording();
    // The recording was cleared just before, otherwise the old end message would satisfy the wait
    // at once. The categories are gone by now, and a repair with nothing to do still has to report
    // its end.
    ASSERT_TRUE(m_engine->StartClean());
    EXPECT_TRUE(PumpUntil([] { return GotMessage(WM_CLEAN_FINISHED); }));
    EXPECT_TRUE(m_engine->WaitForWorkers(5000));
}

}  // namespace

namespace {

// A repair that removes every problem of its category, as a successful repair does.
int RemovingFixProblems(CCategory& category) {
    while (category.GetProblemCount() > 0) category.RemoveRepairedProblem(0);
    return kScanFinished;
}

std::unique_ptr<CProblem> ProblemWithKey(const std::wstring& key) {
    auto p = std::make_unique<CProblem>();
    p->m_strKey = key;
    return p;
}

}  // namespace

// Records a repair removed stay readable (the screen's lists may still point at them) until
// the engine deletes its categories, whichever way it does so.
TEST_F(EngineTest, RemovedProblemsLiveUntilTheCategoriesAreDeleted) {
    RepairServices services;
    services.FixProblems = &RemovingFixProblems;
    SetRepairServices(services);
    // Plain pointers to records the test does not own; reading them is valid only until the
    // categories are deleted.
    std::vector<const CProblem*> records;
    const auto fill = [&] {
        records.clear();
        // The bits are visited in this order, not in scan order, so records holds the two keys of
        // 0x800 before the two of 0x1.
        for (DWORD bit : {DWORD(0x800), DWORD(0x1)}) {
            CCategory* c = m_engine->GetCategoryByBit(bit);
            for (int i = 0; i < 2; ++i) c->AppendProblem(ProblemWithKey(FormatString(L"key %lx %d", bit, i)));
            // The list holds each record through a pointer of its own, so the address taken here
            // stays the same when the list changes.
            for (const auto& p : c->m_arrProblems) records.push_back(p.get());
        }
        // CreateCategories leaves the mask as it was, so it is brought up to date here, before the
        // repair starts.
        m_engine->RefreshMask();
    };
    // An ASSERT in this lambda returns from the lambda only; the test itself goes on with its next
    // check.
    const auto repair = [&] {
        g_received = Recording();
        ASSERT_TRUE(m_engine->StartClean());
        ASSERT_TRUE(PumpUntil([] { return GotMessage(WM_CLEAN_FINISHED); }));
        ASSERT_TRUE(m_engine->WaitForWorkers(5000));
    };

    ASSERT_TRUE(m_engine->CreateCategories(0x800 | 0x1, 2));
    fill();
    repair();
    EXPECT_EQ(0, m_engine->GetTotalProblemCount());
    ASSERT_EQ(4u, m_engine->GetRemovedProblemCount());
    // The category keeps none of the removed records itself: with an engine present they pass to
    // the engine, which counts all four.
    EXPECT_EQ(0u, m_engine->GetCategoryByBit(0x800)->GetKeptProblemCount());
    const std::vector<std::wstring> keys = {L"key 800 0", L"key 800 1", L"key 1 0", L"key 1 1"};
    // Reads the records through the old pointers after their removal; the texts show that they are
    // still intact and in the order of filling.
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(keys[i], records[i]->m_strKey);
    EXPECT_TRUE(m_engine->DeleteCategories());
    EXPECT_EQ(0u, m_engine->GetRemovedProblemCount());

    // Creating categories anew deletes the old ones and with them what was removed.
    ASSERT_TRUE(m_engine->CreateCategories(0x800 | 0x1, 2));
    fill();
    repair();
    EXPECT_EQ(4u, m_engine->GetRemovedProblemCount());
    // The old categories go even though 0x800 is created again, and the count of 0 shows that the
    // removed records went with them.
    ASSERT_TRUE(m_engine->CreateCategories(0x800, 1));
    EXPECT_EQ(0u, m_engine->GetRemovedProblemCount());
}

// A category no engine owns keeps what it removed itself, until it is destroyed.
TEST(CategoryRemovedProblems, KeptByACategoryWithoutEngine) {
    // The category is never given to an engine, so it has nowhere to pass removed records.
    TestCategory category;
    category.AppendProblem(ProblemWithKey(L"first"));
    category.AppendProblem(ProblemWithKey(L"second"));
    const CProblem* first = category.m_arrProblems[0].get();
    // With two problems the valid indexes are 0 and 1, so 2 is the first one past the end. A
    // refused index must leave the list unchanged.
    EXPECT_FALSE(category.RemoveRepairedProblem(2));
    EXPECT_FALSE(category.RemoveRepairedProblem(-1));
    EXPECT_TRUE(category.RemoveRepairedProblem(0));
    EXPECT_EQ(1, category.GetProblemCount());
    // The remaining problem moves up to index 0, which is why a repair can empty a list by
    // removing index 0 repeatedly.
    EXPECT_EQ(L"second", category.m_arrProblems[0]->m_strKey);
    EXPECT_EQ(1u, category.GetKeptProblemCount());
    EXPECT_EQ(L"first", first->m_strKey);
}
