// The program's binary archive format, shared by the list files, the results file, the
// language cache, the backup record files and the compaction summary:
//  - integers little-endian (BYTE 1, WORD 2, int/DWORD 4, 64-bit 8 bytes);
//  - container count: WORD n when n < 0xFFFF, else WORD 0xFFFF and DWORD n;
//  - string: the mark BYTE 0xFF + WORD 0xFFFE (UTF-16 follows), then the length L in
//    characters: BYTE L when L < 0xFF; else BYTE 0xFF + WORD L when L < 0xFFFE; else BYTE
//    0xFF + WORD 0xFFFF + DWORD L (and, when L would be 0xFFFFFFFF or more, DWORD
//    0xFFFFFFFF + 64-bit L); then L UTF-16LE code units, no terminator. A string without
//    the mark has the same length forms and L single-byte characters in the system code
//    page;
//  - time: DWORD 0x8000000A then the 64-bit signed seconds since 1 January 1970; a DWORD
//    other than the marker is itself a 32-bit time;
//  - string map: container count, then each key and its value as strings.
//
// The reader checks every length and count against the bytes that are really left, so a
// damaged file ends in a failed read, never in a huge allocation or a read past the end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint32_t kArchiveTimeMarker = 0x8000000A;

class ArchiveWriter {
public:
    ArchiveWriter() = default;

    void WriteByte(uint8_t v);
    void WriteWord(uint16_t v);
    void WriteDword(uint32_t v);
    void WriteInt(int32_t v) { WriteDword(static_cast<uint32_t>(v)); }
    void WriteUInt64(uint64_t v);
    void WriteInt64(int64_t v) { WriteUInt64(static_cast<uint64_t>(v)); }
    void WriteBool(bool v) { WriteInt(v ? 1 : 0); }  // as the 4-byte BOOL
    void WriteBytes(const void* data, size_t size);
    void WriteCount(uint32_t n);
    // Always in the marked UTF-16 form.
    void WriteString(const std::wstring& s);
    // Seconds since 1970 (time_t) in the marked 64-bit form.
    void WriteTime(int64_t t);
    // Container count, then the strings.
    void WriteStringArray(const std::vector<std::wstring>& items);
    // Container count, then key and value of each entry in the map's order. Any container
    // of pairs of wide strings (std::map, std::unordered_map, vector of pairs).
    template <class Map>
    void WriteStringMap(const Map& map) {
        WriteCount(static_cast<uint32_t>(map.size()));
        for (const auto& kv : map) {
            WriteString(kv.first);
            WriteString(kv.second);
        }
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }
    // Creates the file anew (truncating) and writes everything written so far.
    bool SaveToFile(const std::wstring& path) const;

private:
    std::vector<uint8_t> m_bytes;
};

// Reads from a byte range it does not own (or from a buffer it owns, see LoadFromFile).
// Every Read* returns false on a failure and then leaves its output untouched; the first
// failure also makes the reader failed for good (Failed()), so a caller may read a whole
// record and check once at the end.
class ArchiveReader {
public:
    ArchiveReader(const void* data, size_t size);
    // Reads bytes the caller keeps alive for the reader's lifetime.
    explicit ArchiveReader(const std::vector<uint8_t>& bytes) : ArchiveReader(bytes.data(), bytes.size()) {}
    // Takes the bytes over (a temporary buffer stays valid this way).
    explicit ArchiveReader(std::vector<uint8_t>&& bytes);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Reads the file into a buffer of the reader's own; false when the file cannot be read
    // or is larger than maxBytes (the reader is then empty and failed).
    bool LoadFromFile(const std::wstring& path, size_t maxBytes = 256u * 1024u * 1024u);
    ArchiveReader() : ArchiveReader(nullptr, 0) {}

    bool ReadByte(uint8_t& v);
    bool ReadWord(uint16_t& v);
    bool ReadDword(uint32_t& v);
    bool ReadInt(int32_t& v);
    bool ReadUInt64(uint64_t& v);
    bool ReadInt64(int64_t& v);
    bool ReadBool(bool& v);  // 4 bytes, true when not 0
    bool ReadBytes(void* out, size_t size);
    // Container count; fails when the count exceeds the bytes left divided by minItemBytes
    // (the smallest possible encoding of one item), so a damaged count never drives a huge
    // allocation.
    bool ReadCount(uint32_t& n, size_t minItemBytes = 1);
    // Marked UTF-16 or unmarked code-page string.
    bool ReadString(std::wstring& s);
    bool ReadTime(int64_t& t);
    bool ReadStringArray(std::vector<std::wstring>& items);
    // Reads a map written by WriteStringMap into any container with emplace/insert of
    // (key, value); a later duplicate key keeps the first (as insert does).
    template <class Map>
    bool ReadStringMap(Map& map) {
        uint32_t n = 0;
        if (!ReadCount(n, 2)) return false;
        Map result;
        for (uint32_t i = 0; i < n; ++i) {
            std::wstring k, v;
            if (!ReadString(k) || !ReadString(v)) return false;
            result.emplace(std::move(k), std::move(v));
        }
        map.swap(result);
        return true;
    }

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_size; }
    bool Failed() const { return m_failed; }

private:
    bool Take(void* out, size_t size);
    bool ReadStringLength(uint64_t& length, bool& unicode);
    bool Fail() {
        m_failed = true;
        return false;
    }

    std::vector<uint8_t> m_owned;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};
