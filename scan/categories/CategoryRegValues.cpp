#include "scan/categories/CategoryRegValues.h"

#include <vector>

#include "core/SysHelpers.h"

LONG QueryBoundedString(HKEY key, const wchar_t* valueName, size_t capacityChars, std::wstring& out) {
    out.clear();
    if (capacityChars == 0) return ERROR_MORE_DATA;
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    const DWORD capacityBytes = static_cast<DWORD>(capacityChars * sizeof(wchar_t));
    if (size > capacityBytes) return ERROR_MORE_DATA;
    // One spare character so a value that grew meanwhile is caught by the system's size
    // check rather than by reading past our buffer.
    std::vector<BYTE> buffer(capacityBytes + sizeof(wchar_t), 0);
    DWORD got = capacityBytes;
    rc = RegQueryValueExW(key, valueName, nullptr, &type, buffer.data(), &got);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // Some registry layers put a terminator after stored text that lacks one and count it;
    // the stored bytes are what the size query said.
    if (got > size) got = size;
    if (got < sizeof(wchar_t) || (got % sizeof(wchar_t)) != 0) return ERROR_INVALID_DATA;
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(buffer.data());
    const size_t count = got / sizeof(wchar_t);
    if (chars[count - 1] != L'\0') return ERROR_INVALID_DATA;
    size_t length = 0;
    while (length < count && chars[length] != L'\0') ++length;
    out.assign(chars, length);
    return ERROR_SUCCESS;
}

std::wstring RegDataToText(const BYTE* data, DWORD size) {
    if (!data) return std::wstring();
    const size_t count = size / sizeof(wchar_t);
    std::wstring text;
    text.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        wchar_t ch = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (ch == L'\0') break;
        text.push_back(ch);
    }
    return text;
}

std::vector<RegViewPass> ViewPasses32Then64() {
    if (IsWow64()) return {{KEY_WOW64_32KEY, 1}, {KEY_WOW64_64KEY, 0}};
    return {{0, 0}};
}

DWORD QueryValueCount(HKEY key) {
    DWORD values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return values;
}

bool EnumSubKeyName(HKEY key, DWORD index, wchar_t* buffer, DWORD chars, std::wstring& name) {
    DWORD length = chars;
    if (RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    name.assign(buffer, length < chars ? length : chars);
    return true;
}

LONG ProbeValue(HKEY key, DWORD index, wchar_t* nameBuffer, DWORD nameChars, std::wstring& name, DWORD& type,
                DWORD& size) {
    DWORD length = nameChars;
    type = 0;
    size = 0;
    LONG rc = RegEnumValueW(key, index, nameBuffer, &length, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS) name.assign(nameBuffer, length < nameChars ? length : nameChars);
    return rc;
}

bool ReadValueData(HKEY key, const std::wstring& name, BYTE* buffer, DWORD size, DWORD& type, DWORD& got) {
    got = size;
    return RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer, &got) == ERROR_SUCCESS && got <= size;
}
