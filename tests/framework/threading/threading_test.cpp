/*
 * Exercises thread start and wait, the lock and the run-once guard with real threads. Each worker
 * is held by a UniqueHandle and waited for with a time limit before its exit code or its effects
 * are looked at. The two contention tests use eight threads each and make a collision likely by
 * yielding or sleeping at the critical moment.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "framework/Lock.h"
#include "framework/Thread.h"

namespace {

DWORD ExitCodeOf(const UniqueHandle& thread) {
    // Meaningful after the thread has ended; while it runs, Windows reports STILL_ACTIVE (259)
    // instead.
    DWORD code = 0;
    GetExitCodeThread(thread.Get(), &code);
    return code;
}

UINT ReturnArgPlusOne(void* arg) { return static_cast<UINT>(reinterpret_cast<UINT_PTR>(arg)) + 1; }

}  // namespace

TEST(Thread, RunsBodyAndProcWithTheirExitCodes) {
    std::atomic<int> ran{0};
    DWORD id = 0;
    UniqueHandle t1 = StartThread([&] { ran = 1; }, &id);
    ASSERT_TRUE(t1);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(WaitForThread(t1, 10000));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(ExitCodeOf(t1), 0u);

    UniqueHandle t2 = StartThread(ReturnArgPlusOne, reinterpret_cast<void*>(41));
    ASSERT_TRUE(WaitForThread(t2, 10000));
    EXPECT_EQ(ExitCodeOf(t2), 42u);

    // The id still holds the first thread's number here, so the 0 below shows that a failed start
    // resets it.
    EXPECT_FALSE(StartThread(static_cast<ThreadProc>(nullptr), nullptr, &id));
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(WaitForThread(UniqueHandle(), 0));
}

TEST(Thread, AnExceptionEndsOnlyTheThread) {
    UniqueHandle t = StartThread([] { throw std::runtime_error("worker failed"); });
    ASSERT_TRUE(WaitForThread(t, 10000));
    EXPECT_EQ(ExitCodeOf(t), kThreadExceptionExitCode);
}

TEST(CriticalSection, SerialisesReadModifyWrite) {
    CriticalSection cs;
    long counter = 0;
    std::vector<UniqueHandle> threads;
    for (int i = 0; i < 8; ++i) {
        threads.push_back(StartThread([&] {
            for (int n = 0; n < 20000; ++n) {
                ScopedLock hold(cs);
                // Read and write are kept apart, with a yield every 1024 rounds, so that without
                // the lock two threads would soon store the same sum and the total would fall
                // short of 160000.
                long v = counter;
                if ((n & 1023) == 0) Sleep(0);
                counter = v + 1;
            }
        }));
    }
    for (auto& t : threads) ASSERT_TRUE(WaitForThread(t, 60000));
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_TRUE(cs.TryLock());
    cs.Unlock();
}

TEST(InitOnce, RacingFirstCallsRunTheInitialisationOnce) {
    static InitOnce once;  // constant-initialised, as the program's own statics are
    std::atomic<int> runs{0};
    std::atomic<int> ready{0};
    // A manual-reset event: one SetEvent lets all eight waiting threads go together.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<UniqueHandle> threads;
    for (int i = 0; i < 8; ++i) {
        threads.push_back(StartThread([&] {
            ++ready;
            WaitForSingleObject(go, INFINITE);
            once.Run([&]() -> bool {
                ++runs;
                Sleep(20);  // widen the window in which the others arrive
                return true;
            });
        }));
    }
    while (ready.load() < 8) Sleep(1);
    SetEvent(go);
    for (auto& t : threads) ASSERT_TRUE(WaitForThread(t, 10000));
    CloseHandle(go);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(once.Done());
}

TEST(InitOnce, AFailedOrThrowingInitialisationIsTriedAgain) {
    InitOnce once;
    int runs = 0;
    EXPECT_FALSE(once.Run([&]() -> bool {
        ++runs;
        return false;
    }));
    EXPECT_FALSE(once.Done());
    EXPECT_FALSE(once.Run([&]() -> bool {
        ++runs;
        throw std::runtime_error("no");
    }));
    EXPECT_FALSE(once.Done());
    // The false result and the exception both left the guard open, so this third body runs and
    // closes it. The fourth call returns true without running its body, hence three runs.
    EXPECT_TRUE(once.Run([&]() -> bool {
        ++runs;
        return true;
    }));
    EXPECT_TRUE(once.Run([&]() -> bool {
        ++runs;
        return true;
    }));
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(once.Done());
}
