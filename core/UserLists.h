// The files of the user's two key lists (ExcludeList.qpx and TempHLList.qpx in the data
// folder): a 4-byte count, then the strings as the archive writes a string array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const wchar_t* kExcludeListFileName = L"ExcludeList.qpx";
constexpr const wchar_t* kTempHLListFileName = L"TempHLList.qpx";
// Appended to a list file that could not be read before it is set aside.
constexpr const wchar_t* kDamagedFileSuffix = L".bad";

enum class ListFileStatus {
    Ok,       // read completely; the list holds the file's entries
    Missing,  // no such file; the list is untouched
    Damaged,  // unreadable, truncated or inconsistent; the list holds the entries read before the damage
};

// The bytes of a list file for the given entries.
std::vector<uint8_t> BuildListFileBytes(const std::vector<std::wstring>& list);
// Reads a list file. On Ok or Damaged the list is replaced (see ListFileStatus).
ListFileStatus ReadListFile(const std::wstring& path, std::vector<std::wstring>& list);
// Writes the list to "<path>.tmp" and moves it over path, so that a crash mid-write leaves
// the previous file as it was. False when any step fails (the old file then stays).
bool WriteListFile(const std::wstring& path, const std::vector<std::wstring>& list);
// Writes the bytes to "<path>.tmp" and moves that over path (same bytes as a direct write).
// False when any step fails; the old file then stays and no temporary file is left.
bool WriteFileReplacing(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Moves an unreadable file to "<path>.bad" (replacing an older one) so that the next save
// does not destroy what may still be recovered. False when it could not be moved.
bool SetDamagedFileAside(const std::wstring& path);
