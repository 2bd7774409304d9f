/*
 * Picks the registry view and switches file-system redirection for a 32-bit process on 64-bit
 * Windows, and opens and deletes keys through UniqueHKey. The WOW64 functions are reached by name
 * through Kernel32Proc, so a system lacking them gets the plain 32-bit answers: no view bit and no
 * redirection change.
 */
#include "framework/RegView.h"

#include "framework/ProcAddress.h"

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using DisableRedirectionFn = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFn = BOOL(WINAPI*)(PVOID);

// The WOW64 entry points are missing on old 32-bit systems, so they are looked up by name.
template <class Fn>
Fn Kernel32Proc(const char* name) {
    return LookUpLoadedProc<Fn>(L"kernel32.dll", name);
}

}  // namespace

bool IsProcessWow64() {
    auto fn = Kernel32Proc<IsWow64ProcessFn>("IsWow64Process");
    if (!fn) return false;
    BOOL wow = FALSE;
    if (!fn(GetCurrentProcess(), &wow)) return false;
    return wow != FALSE;
}

bool IsWindows64() {
    static const bool is64 = IsProcessWow64();
    return is64;
}

REGSAM RegViewFlag(bool b32Bit) {
    if (!IsWindows64()) return 0;
    return b32Bit ? kRegView32 : kRegView64;
}

BOOL Wow64DisableFsRedirection(PVOID* oldValue) {
    if (!IsProcessWow64()) return FALSE;
    auto fn = Kernel32Proc<DisableRedirectionFn>("Wow64DisableWow64FsRedirection");
    return fn ? fn(oldValue) : FALSE;
}

BOOL Wow64RevertFsRedirection(PVOID oldValue) {
    if (!IsProcessWow64()) return FALSE;
    auto fn = Kernel32Proc<RevertRedirectionFn>("Wow64RevertWow64FsRedirection");
    return fn ? fn(oldValue) : FALSE;
}

FsRedirectionOff::FsRedirectionOff() { m_active = Wow64DisableFsRedirection(&m_old) != FALSE; }

FsRedirectionOff::~FsRedirectionOff() {
    // The old value is meaningful only after a successful disable, so a guard that changed nothing
    // reverts nothing.
    if (m_active) Wow64RevertFsRedirection(m_old);
}

bool IsPredefinedRegKey(HKEY key) {
    auto v = static_cast<ULONG_PTR>(reinterpret_cast<UINT_PTR>(key));
    return v >= 0x80000000u && v <= 0x80000007u;
}

LONG OpenRegKey(HKEY root, const wchar_t* subKey, REGSAM sam, UniqueHKey& out) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(root, subKey, 0, sam, &key);
    // Whatever key out held before is closed here, on failure too.
    out.Reset(rc == ERROR_SUCCESS ? key : nullptr);
    return rc;
}

LONG DeleteRegTree(HKEY root, const wchar_t* subKey, REGSAM viewSam) {
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;  // never the root itself
    REGSAM view = viewSam & (kRegView32 | kRegView64);
    UniqueHKey key;
    // The view goes into the open because RegDeleteTreeW takes no view of its own; it works inside
    // the key it is given.
    LONG rc = OpenRegKey(root, subKey, KEY_READ | DELETE | KEY_SET_VALUE | view, key);
    if (rc != ERROR_SUCCESS) return rc;
    // With a null subkey this empties the opened key but leaves the key itself, which
    // RegDeleteKeyExW then removes from the same view.
    rc = RegDeleteTreeW(key.Get(), nullptr);
    key.Reset();
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteKeyExW(root, subKey, view, 0);
}
