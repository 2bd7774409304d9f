// A critical section with a scoped guard, and a thread-safe run-once helper.
#pragma once

#include <windows.h>

#include <functional>

// Owns one CRITICAL_SECTION, initialised on construction and deleted on destruction.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock();
    void Unlock();
    // True when the section was taken (it must then be released with Unlock).
    bool TryLock();
    CRITICAL_SECTION* Native() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

// Holds the section from construction to destruction.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~ScopedLock() { m_cs.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_cs;
};

// Runs a piece of initialisation exactly once even when several threads ask at the same
// moment: the others wait until the first has finished. Usable as a static with constant
// initialisation (no constructor runs), so it is safe before main and in any thread.
class InitOnce {
public:
    constexpr InitOnce() : m_once(INIT_ONCE_STATIC_INIT) {}
    InitOnce(const InitOnce&) = delete;
    InitOnce& operator=(const InitOnce&) = delete;

    // Runs init unless a call already completed. When init returns false or throws, the
    // initialisation counts as not done (a later Run tries again) and Run returns false;
    // the exception never crosses the system's call-back frame.
    bool Run(const std::function<bool()>& init);
    // Same for an initialisation that cannot fail (an exception still leaves it undone).
    void RunAlways(const std::function<void()>& init);
    bool Done() const;

private:
    mutable INIT_ONCE m_once;
};

// Note: a function-local static is created thread-safely by this compiler as well; InitOnce
// is for initialisation that is not the construction of one object.
