// Whole-file reads and writes for the program's own small data files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Largest file ReadWholeFile accepts unless told otherwise (the program's own data files
// are small; anything larger is not ours).
constexpr size_t kMaxDataFileBytes = 256u * 1024u * 1024u;

// Reads the whole file. False (out untouched) when it cannot be opened or read, or is
// larger than maxBytes.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& out, size_t maxBytes = kMaxDataFileBytes);
// Creates (or truncates) the file and writes the bytes. False when any step fails; a file
// that failed half-way is left as far as it was written.
bool WriteWholeFile(const std::wstring& path, const void* data, size_t size);
inline bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}
