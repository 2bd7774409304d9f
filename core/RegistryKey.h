// CRegistryKey: one registry key opened for a piece of work, with typed value access.
// Every failure of the registry API is a false result; nothing is logged here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The default access of a new wrapper: KEY_READ | KEY_WRITE.
constexpr REGSAM kRegKeyDefaultAccess = KEY_READ | KEY_WRITE;  // 0x2001F
// Length of the name buffer of EnumValueNames, terminator included (names up to 511).
constexpr DWORD kRegValueNameChars = 512;

class CRegistryKey {
public:
    // Holds root (not owned) so that EnumValueNames can list directly beneath it.
    explicit CRegistryKey(HKEY root);
    // Closes a key this wrapper opened.
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Access mask of Open, Create and EnumValueNames; add KEY_WOW64_64KEY / KEY_WOW64_32KEY
    // to reach one registry view.
    void SetAccess(REGSAM access) { m_access = access; }
    REGSAM GetAccess() const { return m_access; }
    // The held key (the constructor's root, an opened key, or null).
    HKEY GetKey() const { return m_key; }
    const std::wstring& GetPath() const { return m_path; }

    // Closes a held key, then opens subKey beneath root with the access mask. When that
    // fails, create is set and the mask is not exactly KEY_READ, the result is Create's.
    // On failure the wrapper holds no key, so a later write fails instead of landing in
    // the root.
    bool Open(HKEY root, const std::wstring& subKey, bool create = false);
    // Closes a held key, then creates (or opens) subKey beneath root; on failure the
    // wrapper holds no key.
    bool Create(HKEY root, const std::wstring& subKey);
    // Closes the held key if this wrapper opened it (a predefined root or the constructor's
    // root is never closed) and clears it.
    void Close();

    // True when a query of the value (neither type nor data) succeeds.
    bool ValueExists(const std::wstring& name) const;
    // REG_SZ or REG_EXPAND_SZ (unexpanded). False, output untouched, for a missing value or
    // another type; true otherwise, the output set only when the data was read.
    bool ReadString(const std::wstring& name, std::wstring& out) const;
    // Writes REG_SZ (REG_EXPAND_SZ when expand) with the terminating null included.
    bool WriteString(const std::wstring& text, const std::wstring& name, bool expand = false) const;
    // True only for REG_DWORD of at most 4 bytes; the DWORD is untouched on failure.
    bool ReadDword(const std::wstring& name, DWORD* value) const;
    bool WriteDword(const std::wstring& name, const DWORD* value) const;
    // True only for REG_BINARY that fits; *size in: capacity, out: bytes read (on success).
    bool ReadBinary(const std::wstring& name, void* buffer, DWORD* size) const;
    // Lists the value names of subKey beneath the held key (empty subKey: the held key
    // itself). False, names untouched, when the sub-key does not open or cannot be asked;
    // false with the names read so far when a name cannot be read (longer than 511
    // characters, for one).
    bool EnumValueNames(const std::wstring& subKey, std::vector<std::wstring>& names) const;

private:
    REGSAM m_access = kRegKeyDefaultAccess;
    HKEY m_key = nullptr;
    bool m_owned = false;  // m_key was opened here and must be closed here
    std::wstring m_path;
};
