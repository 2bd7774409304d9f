// The registry views and file-system redirection of a 32-bit process on 64-bit Windows,
// and the owner of registry key handles.
#pragma once

#include <windows.h>

#include "framework/Handle.h"

// The two view bits of an access mask.
constexpr REGSAM kRegView64 = KEY_WOW64_64KEY;  // 0x100
constexpr REGSAM kRegView32 = KEY_WOW64_32KEY;  // 0x200

// Asks IsWow64Process (looked up in kernel32 by name on every call) about this process.
// False when the function is missing or fails.
bool IsProcessWow64();
// True when this is 64-bit Windows: the answer of IsProcessWow64 for a 32-bit build, kept
// after the first call (it cannot change while the process runs).
bool IsWindows64();

// The view bit for a key reached through the 32-bit view (b32Bit) or the 64-bit view:
// KEY_WOW64_32KEY or KEY_WOW64_64KEY on 64-bit Windows, 0 on 32-bit Windows.
REGSAM RegViewFlag(bool b32Bit);
// True when the mask carries the 32-bit view bit.
inline bool IsRegView32(REGSAM sam) { return (sam & kRegView32) != 0; }
// The mask with its view bits removed.
inline REGSAM StripRegView(REGSAM sam) { return sam & ~(kRegView32 | kRegView64); }

// Wow64DisableWow64FsRedirection / Wow64RevertWow64FsRedirection, looked up by name.
// Only when IsProcessWow64: disable returns the system's result (non-zero when redirection
// is off for the calling thread now) and stores the old value; otherwise 0, nothing done,
// *oldValue untouched. Revert likewise.
BOOL Wow64DisableFsRedirection(PVOID* oldValue);
BOOL Wow64RevertFsRedirection(PVOID oldValue);

// Turns file-system redirection off for the calling thread for the guard's lifetime, so
// that System32 is the native folder; does nothing on 32-bit Windows. Must be destroyed on
// the thread that made it.
class FsRedirectionOff {
public:
    FsRedirectionOff();
    ~FsRedirectionOff();
    FsRedirectionOff(const FsRedirectionOff&) = delete;
    FsRedirectionOff& operator=(const FsRedirectionOff&) = delete;
    // True when redirection was really turned off by this guard.
    bool Active() const { return m_active; }

private:
    PVOID m_old = nullptr;
    bool m_active = false;
};

// True for HKEY_CLASSES_ROOT ... HKEY_CURRENT_USER_LOCAL_SETTINGS (0x80000000 - 0x80000007),
// which are never closed.
bool IsPredefinedRegKey(HKEY key);

// Owns one opened registry key. A predefined root may be held but is never passed to
// RegCloseKey.
struct RegKeyTraits {
    using Type = HKEY;
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY h) { return h != nullptr; }
    static void Close(HKEY h) {
        if (!IsPredefinedRegKey(h)) ::RegCloseKey(h);
    }
};
using UniqueHKey = UniqueResource<RegKeyTraits>;

// RegOpenKeyExW into an owner; the owner is left empty on failure. Returns the system code.
LONG OpenRegKey(HKEY root, const wchar_t* subKey, REGSAM sam, UniqueHKey& out);
// Deletes a key and all its subkeys in the view of sam (KEY_WOW64_* bits; others ignored).
// Returns the system code (ERROR_FILE_NOT_FOUND when the key is missing).
LONG DeleteRegTree(HKEY root, const wchar_t* subKey, REGSAM viewSam);
