#include "core/RegistryKey.h"

#include <cstring>
#include <memory>

#include "framework/RegView.h"

CRegistryKey::CRegistryKey(HKEY root) : m_key(root), m_owned(false) {}

CRegistryKey::~CRegistryKey() { Close(); }

void CRegistryKey::Close() {
    // Only a key opened here is ours to close: the constructor's root belongs to the caller,
    // and a predefined root is never closed at all.
    if (m_key && m_owned && !IsPredefinedRegKey(m_key)) RegCloseKey(m_key);
    m_key = nullptr;
    m_owned = false;
}

bool CRegistryKey::Open(HKEY root, const std::wstring& subKey, bool create) {
    Close();
    m_path = subKey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, m_access, &key) == ERROR_SUCCESS) {
        m_key = key;
        m_owned = true;
        return true;
    }
    // A read-only wrapper must never bring a key into being.
    if (create && m_access != KEY_READ) return Create(root, subKey);
    return false;
}

bool CRegistryKey::Create(HKEY root, const std::wstring& subKey) {
    Close();
    m_path = subKey;
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, m_access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    m_key = key;
    m_owned = true;
    return true;
}

bool CRegistryKey::ValueExists(const std::wstring& name) const {
    if (!m_key) return false;
    return RegQueryValueExW(m_key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool CRegistryKey::ReadString(const std::wstring& name, std::wstring& out) const {
    if (!m_key) return false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // One spare character beyond the stored bytes, zero-filled, terminates the text even
    // when the data lacks its terminator or has an odd length.
    const size_t chars = size / sizeof(wchar_t) + 1;
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[chars + 1]());
    DWORD got = static_cast<DWORD>(chars * sizeof(wchar_t));
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.get()), &got) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        out.assign(buffer.get());
    }
    return true;
}

bool CRegistryKey::WriteString(const std::wstring& text, const std::wstring& name, bool expand) const {
    if (!m_key) return false;
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_key, name.c_str(), 0, expand ? REG_EXPAND_SZ : REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

bool CRegistryKey::ReadDword(const std::wstring& name, DWORD* value) const {
    if (!m_key || !value) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    *value = data;
    return true;
}

bool CRegistryKey::WriteDword(const std::wstring& name, const DWORD* value) const {
    if (!m_key || !value) return false;
    return RegSetValueExW(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(DWORD)) ==
           ERROR_SUCCESS;
}

bool CRegistryKey::ReadBinary(const std::wstring& name, void* buffer, DWORD* size) const {
    if (!m_key || !buffer || !size) return false;
    // Read into a scratch buffer first so that a value of another type never overwrites
    // the caller's data.
    DWORD type = 0;
    DWORD got = *size;
    std::unique_ptr<BYTE[]> scratch(new BYTE[got ? got : 1]);
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, scratch.get(), &got) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return false;
    if (got) memcpy(buffer, scratch.get(), got);
    *size = got;
    return true;
}

bool CRegistryKey::EnumValueNames(const std::wstring& subKey, std::vector<std::wstring>& names) const {
    if (!m_key) return false;
    UniqueHKey key;
    if (OpenRegKey(m_key, subKey.c_str(), m_access, key) != ERROR_SUCCESS) return false;
    DWORD count = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    names.clear();
    wchar_t name[kRegValueNameChars];
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = kRegValueNameChars;
        if (RegEnumValueW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        names.emplace_back(name, length);
    }
    return true;
}
