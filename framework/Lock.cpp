/*
 * Wraps the system's critical section and one-time initialisation. InitOnce hands the caller's
 * function by address to RunInit, whose FALSE leaves the attempt open for a later Run.
 */
#include "framework/Lock.h"

CriticalSection::CriticalSection() { InitializeCriticalSection(&m_cs); }
CriticalSection::~CriticalSection() { DeleteCriticalSection(&m_cs); }
void CriticalSection::Lock() { EnterCriticalSection(&m_cs); }
void CriticalSection::Unlock() { LeaveCriticalSection(&m_cs); }
bool CriticalSection::TryLock() { return TryEnterCriticalSection(&m_cs) != FALSE; }

namespace {

// The system calls this back on its own frame: nothing may be thrown through it.
BOOL CALLBACK RunInit(PINIT_ONCE, PVOID param, PVOID*) {
    const auto* init = static_cast<const std::function<bool()>*>(param);
    try {
        return (*init)() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

bool InitOnce::Run(const std::function<bool()>& init) {
    // The cast only fits the PVOID parameter; RunInit reads init back as const, and has finished
    // with it when this call returns.
    return InitOnceExecuteOnce(&m_once, RunInit, const_cast<std::function<bool()>*>(&init), nullptr) != FALSE;
}

void InitOnce::RunAlways(const std::function<void()>& init) {
    std::function<bool()> wrapped = [&init]() {
        init();
        return true;
    };
    Run(wrapped);
}

bool InitOnce::Done() const {
    BOOL pending = TRUE;
    // CHECK_ONLY starts nothing: the call fails until an initialisation has completed.
    if (!InitOnceBeginInitialize(&m_once, INIT_ONCE_CHECK_ONLY, &pending, nullptr)) return false;
    return pending == FALSE;
}
