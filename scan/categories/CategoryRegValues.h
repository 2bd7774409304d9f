// Registry reads shared by the scan categories that read values themselves: the bounded
// string query, value data taken as text no further than its stored bytes, and the list of
// registry views a pass goes through.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Reads a REG_SZ or REG_EXPAND_SZ value into out, the way a fixed buffer of capacityChars
// characters (terminator included) holds it:
//   ERROR_SUCCESS       out is the text (not trimmed);
//   ERROR_FILE_NOT_FOUND the value does not exist;
//   ERROR_MORE_DATA     the stored data do not fit the buffer;
//   ERROR_INVALID_DATA  another type, or data that do not end in a terminator (an odd
//                       number of bytes and no data at all included);
//   any other code      the query failed.
// On failure out is left empty. An empty or null name reads the default value.
LONG QueryBoundedString(HKEY key, const wchar_t* valueName, size_t capacityChars, std::wstring& out);

// The value's bytes read as UTF-16 text: the characters up to the first NUL, never more than
// the whole characters the size holds (an odd last byte is dropped).
std::wstring RegDataToText(const BYTE* data, DWORD size);

// One pass of a category through the registry: the view bit added to every access mask, and
// the 32-bit flag of what the pass reports.
struct RegViewPass {
    REGSAM view;
    int b32Bit;
};
// Under WOW64 the 32-bit view and then the 64-bit view; otherwise one pass without a view bit.
std::vector<RegViewPass> ViewPasses32Then64();

// The language key of the detail of a value naming a missing file (deep scans, installer data).
constexpr const wchar_t* kMissingFileLangKey = L"IDS_ENG_MISSING_FILE";
// The tree walks read only values of at most this many bytes.
constexpr DWORD kWalkMaxValueDataBytes = 2045;

// The tree walks: each level offers its own buffers (on the heap, so depth costs no stack).
// The name of subkey index through a buffer of chars characters (terminator excluded); false
// when the enumeration fails for any reason, which ends the walk's subkey loop.
bool EnumSubKeyName(HKEY key, DWORD index, wchar_t* buffer, DWORD chars, std::wstring& name);
// Value index: its name (through a buffer of nameChars characters), type and data size,
// without reading the data. ERROR_NO_MORE_ITEMS ends an enumeration; any other failure
// (ERROR_MORE_DATA for a longer name) skips the value.
LONG ProbeValue(HKEY key, DWORD index, wchar_t* nameBuffer, DWORD nameChars, std::wstring& name, DWORD& type,
                DWORD& size);
// Reads a probed value's data offering size bytes of buffer; got receives the bytes read.
bool ReadValueData(HKEY key, const std::wstring& name, BYTE* buffer, DWORD size, DWORD& type, DWORD& got);

// Value count of an open key (RegQueryInfoKeyW); 0 when the query fails.
DWORD QueryValueCount(HKEY key);
