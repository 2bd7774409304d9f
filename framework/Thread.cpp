/*
 * Runs a function object or a plain procedure on a new thread. Both StartThread forms fill a
 * StartBlock, which Start passes to ThreadEntry; the new thread then owns and frees it.
 */
#include "framework/Thread.h"

#include <process.h>

#include <memory>

namespace {

struct StartBlock {
    std::function<void()> body;
    ThreadProc proc = nullptr;
    void* arg = nullptr;
};

unsigned __stdcall ThreadEntry(void* param) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(param));
    try {
        if (block->proc) return block->proc(block->arg);
        // An empty function object throws when called, so such a thread ends with
        // kThreadExceptionExitCode.
        block->body();
        return 0;
    } catch (...) {
        return kThreadExceptionExitCode;
    }
}

UniqueHandle Start(std::unique_ptr<StartBlock> block, DWORD* threadId) {
    unsigned id = 0;
    // _beginthreadex rather than CreateThread: the C runtime sets up its per-thread data.
    uintptr_t h = _beginthreadex(nullptr, 0, ThreadEntry, block.get(), 0, &id);
    if (threadId) *threadId = h ? id : 0;
    // The block is still owned here, so a failed start frees it on return.
    if (!h) return UniqueHandle();
    // The thread may already have freed the block, so this only drops the pointer without touching
    // what it points to.
    block.release();  // the thread owns it now
    return UniqueHandle(reinterpret_cast<HANDLE>(h));
}

}  // namespace

UniqueHandle StartThread(std::function<void()> body, DWORD* threadId) {
    auto block = std::make_unique<StartBlock>();
    block->body = std::move(body);
    return Start(std::move(block), threadId);
}

UniqueHandle StartThread(ThreadProc proc, void* arg, DWORD* threadId) {
    if (!proc) {
        if (threadId) *threadId = 0;
        return UniqueHandle();
    }
    auto block = std::make_unique<StartBlock>();
    block->proc = proc;
    block->arg = arg;
    return Start(std::move(block), threadId);
}

bool WaitForThread(const UniqueHandle& thread, DWORD timeoutMs) {
    if (!thread) return false;
    // A timeout and a failed wait both give false.
    return WaitForSingleObject(thread.Get(), timeoutMs) == WAIT_OBJECT_0;
}
