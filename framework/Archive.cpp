#include "framework/Archive.h"

#include <algorithm>
#include <cstring>

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

constexpr uint8_t kLengthEscape = 0xFF;
constexpr uint16_t kUnicodeMark = 0xFFFE;
constexpr uint16_t kWordEscape = 0xFFFF;
constexpr uint32_t kDwordEscape = 0xFFFFFFFF;
// Most elements a container read reserves room for before they are read.
constexpr size_t kReserveLimit = 4096;

}  // namespace

// ---- writer

void ArchiveWriter::WriteByte(uint8_t v) { m_bytes.push_back(v); }

void ArchiveWriter::WriteWord(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::WriteDword(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::WriteUInt64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::WriteBytes(const void* data, size_t size) {
    if (size == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ArchiveWriter::WriteCount(uint32_t n) {
    if (n < kWordEscape) {
        WriteWord(static_cast<uint16_t>(n));
    } else {
        WriteWord(kWordEscape);
        WriteDword(n);
    }
}

void ArchiveWriter::WriteString(const std::wstring& s) {
    WriteByte(kLengthEscape);
    WriteWord(kUnicodeMark);
    const uint64_t length = s.size();
    if (length < kLengthEscape) {
        WriteByte(static_cast<uint8_t>(length));
    } else if (length < kUnicodeMark) {
        WriteByte(kLengthEscape);
        WriteWord(static_cast<uint16_t>(length));
    } else if (length < kDwordEscape) {
        WriteByte(kLengthEscape);
        WriteWord(kWordEscape);
        WriteDword(static_cast<uint32_t>(length));
    } else {
        WriteByte(kLengthEscape);
        WriteWord(kWordEscape);
        WriteDword(kDwordEscape);
        WriteUInt64(length);
    }
    m_bytes.reserve(m_bytes.size() + s.size() * 2);
    for (wchar_t c : s) WriteWord(static_cast<uint16_t>(c));
}

void ArchiveWriter::WriteTime(int64_t t) {
    WriteDword(kArchiveTimeMarker);
    WriteInt64(t);
}

void ArchiveWriter::WriteStringArray(const std::vector<std::wstring>& items) {
    WriteCount(static_cast<uint32_t>(items.size()));
    for (const auto& s : items) WriteString(s);
}

bool ArchiveWriter::SaveToFile(const std::wstring& path) const { return WriteWholeFile(path, m_bytes); }

// ---- reader

ArchiveReader::ArchiveReader(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

ArchiveReader::ArchiveReader(std::vector<uint8_t>&& bytes) : m_owned(std::move(bytes)) {
    m_data = m_owned.data();
    m_size = m_owned.size();
}

bool ArchiveReader::LoadFromFile(const std::wstring& path, size_t maxBytes) {
    std::vector<uint8_t> bytes;
    bool ok = ReadWholeFile(path, bytes, maxBytes);
    m_owned.swap(bytes);
    m_data = m_owned.data();
    m_size = m_owned.size();
    m_pos = 0;
    m_failed = !ok;
    return ok;
}

bool ArchiveReader::Take(void* out, size_t size) {
    if (m_failed || size > Remaining()) return Fail();
    if (size) std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
    return true;
}

bool ArchiveReader::ReadByte(uint8_t& v) { return Take(&v, 1); }

bool ArchiveReader::ReadWord(uint16_t& v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ArchiveReader::ReadDword(uint32_t& v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ArchiveReader::ReadInt(int32_t& v) {
    uint32_t u = 0;
    if (!ReadDword(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ArchiveReader::ReadUInt64(uint64_t& v) {
    uint32_t lo = 0, hi = 0;
    size_t start = m_pos;
    if (Remaining() < 8) return Fail();
    if (!ReadDword(lo) || !ReadDword(hi)) {
        m_pos = start;
        return false;
    }
    v = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
}

bool ArchiveReader::ReadInt64(int64_t& v) {
    uint64_t u = 0;
    if (!ReadUInt64(u)) return false;
    v = static_cast<int64_t>(u);
    return true;
}

bool ArchiveReader::ReadBool(bool& v) {
    uint32_t u = 0;
    if (!ReadDword(u)) return false;
    v = u != 0;
    return true;
}

bool ArchiveReader::ReadBytes(void* out, size_t size) { return Take(out, size); }

bool ArchiveReader::ReadCount(uint32_t& n, size_t minItemBytes) {
    uint16_t w = 0;
    if (!ReadWord(w)) return false;
    uint32_t count = w;
    if (w == kWordEscape && !ReadDword(count)) return false;
    if (minItemBytes == 0) minItemBytes = 1;
    if (count > Remaining() / minItemBytes) return Fail();
    n = count;
    return true;
}

bool ArchiveReader::ReadStringLength(uint64_t& length, bool& unicode) {
    unicode = false;
    uint8_t b = 0;
    if (!ReadByte(b)) return false;
    if (b < kLengthEscape) {
        length = b;
        return true;
    }
    uint16_t w = 0;
    if (!ReadWord(w)) return false;
    if (w == kUnicodeMark) {
        unicode = true;
        if (!ReadByte(b)) return false;
        if (b < kLengthEscape) {
            length = b;
            return true;
        }
        if (!ReadWord(w)) return false;
    }
    if (w < kWordEscape) {
        length = w;
        return true;
    }
    uint32_t d = 0;
    if (!ReadDword(d)) return false;
    if (d < kDwordEscape) {
        length = d;
        return true;
    }
    return ReadUInt64(length);
}

bool ArchiveReader::ReadString(std::wstring& s) {
    uint64_t length = 0;
    bool unicode = false;
    if (!ReadStringLength(length, unicode)) return false;
    if (unicode) {
        if (length > Remaining() / 2) return Fail();
        std::wstring text(static_cast<size_t>(length), L'\0');
        const uint8_t* p = m_data + m_pos;
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
        m_pos += static_cast<size_t>(length) * 2;
        s.swap(text);
        return true;
    }
    if (length > Remaining()) return Fail();
    std::wstring text = AnsiToWideN(reinterpret_cast<const char*>(m_data + m_pos), static_cast<size_t>(length));
    m_pos += static_cast<size_t>(length);
    s.swap(text);
    return true;
}

bool ArchiveReader::ReadTime(int64_t& t) {
    uint32_t first = 0;
    if (!ReadDword(first)) return false;
    if (first != kArchiveTimeMarker) {
        t = static_cast<int32_t>(first);
        return true;
    }
    return ReadInt64(t);
}

bool ArchiveReader::ReadStringArray(std::vector<std::wstring>& items) {
    uint32_t n = 0;
    if (!ReadCount(n, 1)) return false;
    std::vector<std::wstring> result;
    // The count is only bounded by the bytes left, and one string object is many times the
    // byte that may encode it: grow with what is really read rather than trust the count.
    result.reserve(std::min<size_t>(n, kReserveLimit));
    for (uint32_t i = 0; i < n; ++i) {
        std::wstring s;
        if (!ReadString(s)) return false;
        result.push_back(std::move(s));
    }
    items.swap(result);
    return true;
}
