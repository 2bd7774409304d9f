// Functions looked up by name at run time (entry points missing on older systems).
#pragma once

#include <windows.h>

// GetProcAddress typed as Fn; null when the module or the function is missing. The detour
// through a plain function pointer type keeps the cast well defined.
template <class Fn>
Fn LookUpProc(HMODULE module, const char* name) {
    if (!module) return nullptr;
    FARPROC proc = GetProcAddress(module, name);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Same for a module that is already loaded into the process (kernel32, user32, ...).
template <class Fn>
Fn LookUpLoadedProc(const wchar_t* moduleName, const char* name) {
    return LookUpProc<Fn>(GetModuleHandleW(moduleName), name);
}
