// Starting threads. The thread procedure never lets a C++ exception escape: the i686
// toolchain cannot unwind through the system's thread start frame.
#pragma once

#include <windows.h>

#include <functional>

#include "framework/Handle.h"

// Exit code of a thread whose body ended with an exception.
constexpr DWORD kThreadExceptionExitCode = 0xE0000001;

using ThreadProc = UINT (*)(void* arg);

// Starts body on a new thread. Returns the thread's handle (empty when no thread could be
// started; body then never runs). The thread's exit code is 0, or kThreadExceptionExitCode
// when body threw. threadId, when given, receives the new thread's id (0 on failure).
UniqueHandle StartThread(std::function<void()> body, DWORD* threadId = nullptr);
// Starts proc(arg) on a new thread; its exit code is proc's result.
UniqueHandle StartThread(ThreadProc proc, void* arg, DWORD* threadId = nullptr);

// Waits for a thread started above; true when it ended within timeoutMs.
bool WaitForThread(const UniqueHandle& thread, DWORD timeoutMs = INFINITE);
