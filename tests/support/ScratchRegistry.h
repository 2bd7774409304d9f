// Scratch registry keys of the test suites: names no parallel run shares, and removal of a
// key tree in every registry view, so a test leaves the prefix's registry as it found it.
#pragma once

#include <windows.h>

#include <string>

#include "framework/RegView.h"

namespace qpxtest {

// stem-<process id>-<tick count>-<counter>: unique across the suites running at the same
// time in one prefix and across the tests of one run.
inline std::wstring UniqueName(const wchar_t* stem) {
    static LONG counter = 0;
    return std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(InterlockedIncrement(&counter));
}

// Deletes root\path with everything below it in the 64-bit view, the 32-bit view and the
// process's own view (one and the same key where nothing is redirected).
inline void DeleteKeyInEveryView(HKEY root, const std::wstring& path) {
    for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY), REGSAM(0)})
        DeleteRegTree(root, path.c_str(), view);
}

// A test's key: whatever an earlier run left under the name is removed at the start, and the
// whole tree in every view at the end, also when the test failed.
class ScratchRegistryKey {
public:
    ScratchRegistryKey(HKEY root, std::wstring path) : m_root(root), m_path(std::move(path)) { Remove(); }
    ~ScratchRegistryKey() { Remove(); }
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    HKEY Root() const { return m_root; }
    // The path below the root.
    const std::wstring& Path() const { return m_path; }
    void Remove() { DeleteKeyInEveryView(m_root, m_path); }

private:
    HKEY m_root;
    std::wstring m_path;
};

}  // namespace qpxtest
