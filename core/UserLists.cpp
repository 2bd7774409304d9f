#include "core/UserLists.h"

#include <windows.h>

#include "framework/Archive.h"
#include "framework/File.h"

namespace {

// A list file is a handful of registry paths; anything far larger is not one of ours.
constexpr size_t kMaxListFileBytes = 64u * 1024u * 1024u;
// More entries than any user collects; a count beyond it belongs to a damaged file.
constexpr uint32_t kMaxListEntries = 1u << 20;

bool PathIsMissing(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::vector<uint8_t> BuildListFileBytes(const std::vector<std::wstring>& list) {
    ArchiveWriter ar;
    ar.WriteDword(static_cast<uint32_t>(list.size()));
    ar.WriteStringArray(list);
    return ar.TakeBytes();
}

ListFileStatus ReadListFile(const std::wstring& path, std::vector<std::wstring>& list) {
    if (PathIsMissing(path)) return ListFileStatus::Missing;
    ArchiveReader ar;
    std::vector<std::wstring> entries;
    if (!ar.LoadFromFile(path, kMaxListFileBytes)) {
        list.swap(entries);
        return ListFileStatus::Damaged;
    }
    // The leading count repeats the array's own count; the array's is the one that counts.
    // It only drives the loop (nothing is reserved from it) and every string is checked
    // against the bytes left, so a count larger than the file still keeps the entries that
    // are really there and then ends as a damaged file.
    uint32_t ignored = 0, count = 0;
    uint16_t shortCount = 0;
    bool ok = ar.ReadDword(ignored) && ar.ReadWord(shortCount);
    count = shortCount;
    if (ok && shortCount == 0xFFFF) ok = ar.ReadDword(count);
    if (ok && count > kMaxListEntries) count = kMaxListEntries + 1;  // read what is there, then fail
    for (uint32_t i = 0; ok && i < count; ++i) {
        std::wstring s;
        ok = ar.ReadString(s);
        if (ok) entries.push_back(std::move(s));
    }
    if (ok && entries.size() > kMaxListEntries) ok = false;
    list.swap(entries);
    return ok ? ListFileStatus::Ok : ListFileStatus::Damaged;
}

bool WriteListFile(const std::wstring& path, const std::vector<std::wstring>& list) {
    return WriteFileReplacing(path, BuildListFileBytes(list));
}

bool WriteFileReplacing(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    const std::wstring temp = path + L".tmp";
    if (!WriteWholeFile(temp, bytes)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

bool SetDamagedFileAside(const std::wstring& path) {
    const std::wstring aside = path + kDamagedFileSuffix;
    return MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}
