#include "repair/RegExport.h"

#include "core/Log.h"
#include "core/SysHelpers.h"
#include "framework/Handle.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/KeyPath.h"

namespace {

const wchar_t kHexDigits[] = L"0123456789abcdef";

REGSAM ExportAccess(bool view64) { return KEY_READ | RegViewFlag(!view64); }

bool HasControlChar(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < 0x20) return true;
    }
    return false;
}

// Backslashes doubled, double quotes escaped: the editor's quoted form.
void AppendEscaped(std::wstring& out, const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == L'\\' || text[i] == L'"') out += L'\\';
        out += text[i];
    }
}

void AppendHexBytes(std::wstring& out, const BYTE* data, DWORD size) {
    // The position counts the characters of the piece from its start, prefix included.
    size_t pos = out.size();
    for (DWORD i = 0; i < size; ++i) {
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 0xF];
        if (i + 1 < size) {
            out += L',';
            pos += 3;
            if (pos % kRegHexLineWidth < 3) {
                out += L"\\\r\n  ";
                pos += 5;
            }
        }
    }
    out += L"\r\n";
}

// A REG_SZ goes out quoted only when the editor gives back the same bytes: an even length,
// one terminating NUL at the end and no other, and nothing the quoted form cannot carry.
bool IsPlainRegString(const BYTE* data, DWORD size) {
    if (size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0) return false;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(data);
    size_t chars = size / sizeof(wchar_t);
    if (text[chars - 1] != L'\0') return false;
    return !HasControlChar(text, chars - 1);  // a NUL inside counts as a control character
}

// Writes one key and its sub-tree; any part it cannot write makes the whole tree fail.
class TreeWriter {
public:
    TreeWriter(RegExportBuffer& buffer, REGSAM access) : m_buffer(buffer), m_access(access) {}

    bool Write(HKEY key, const std::wstring& fullPath, int depth) {
        if (depth > kRegExportMaxDepth) return false;
        std::wstring header;
        if (!FormatRegKeyHeader(fullPath, header)) return false;
        m_buffer.m_lines.push_back(std::move(header));
        if (!WriteValues(key)) return false;
        for (DWORD index = 0;; ++index) {
            wchar_t name[kRegExportSubKeyChars];
            DWORD nameLen = kRegExportSubKeyChars;
            LONG rc = ::RegEnumKeyExW(key, index, name, &nameLen, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return true;
            if (rc != ERROR_SUCCESS) return false;
            std::wstring subName(name, nameLen);
            if (EqualsNoCase(subName, L"wow6432node")) continue;
            UniqueHKey sub;
            rc = OpenRegKey(key, subName.c_str(), m_access, sub);
            if (rc == ERROR_FILE_NOT_FOUND) continue;  // removed while we listed
            if (rc != ERROR_SUCCESS) return false;
            if (!Write(sub.Get(), fullPath + L"\\" + subName, depth + 1)) return false;
        }
    }

private:
    bool WriteValues(HKEY key) {
        for (DWORD index = 0;; ++index) {
            DWORD nameLen = kRegExportNameChars;
            DWORD dataLen = kRegExportDataBytes;
            DWORD type = 0;
            LONG rc = ::RegEnumValueW(key, index, m_buffer.m_nameScratch.data(), &nameLen, nullptr, &type,
                                      m_buffer.m_dataScratch.data(), &dataLen);
            if (rc == ERROR_NO_MORE_ITEMS) return true;
            // Too large for the scratch buffers, or unreadable: the export would be short.
            if (rc != ERROR_SUCCESS) return false;
            std::wstring piece;
            if (!FormatRegValue(std::wstring(m_buffer.m_nameScratch.data(), nameLen), type,
                                m_buffer.m_dataScratch.data(), dataLen, piece))
                return false;
            m_buffer.m_lines.push_back(std::move(piece));
        }
    }

    RegExportBuffer& m_buffer;
    REGSAM m_access;
};

std::wstring TrimTrailingBackslashes(std::wstring key) {
    while (!key.empty() && key.back() == L'\\') key.pop_back();
    return key;
}

RegExportResult ResultOfOpen(LONG rc) {
    return rc == ERROR_FILE_NOT_FOUND ? RegExportResult::Missing : RegExportResult::Failed;
}

}  // namespace

RegExportBuffer::RegExportBuffer()
    : m_nameScratch(kRegExportNameChars + 2), m_dataScratch(kRegExportDataBytes + 2), m_lines{kRegFileHeader} {}

namespace {

// Calls sink for every piece in file order: the header line, then each export's pieces,
// the exports newest first.
template <class Sink>
bool ForEachPieceInFileOrder(const RegExportBuffer& buffer, Sink sink) {
    const auto& lines = buffer.m_lines;
    const auto& starts = buffer.m_exportStarts;
    size_t end = lines.size();
    size_t firstExport = starts.empty() ? lines.size() : starts.front();
    for (size_t i = 0; i < firstExport && i < lines.size(); ++i) {
        if (!sink(lines[i])) return false;
    }
    for (size_t e = starts.size(); e-- > 0;) {
        for (size_t i = starts[e]; i < end; ++i) {
            if (!sink(lines[i])) return false;
        }
        end = starts[e];
    }
    return true;
}

}  // namespace

std::wstring RegExportBuffer::Text() const {
    std::wstring text;
    ForEachPieceInFileOrder(*this, [&](const std::wstring& piece) {
        text += piece;
        return true;
    });
    return text;
}

const wchar_t* RegRootName(HKEY root) { return RootKeyName(root); }

bool FormatRegValueName(const std::wstring& name, std::wstring& out) {
    if (name.empty()) {
        out = L"@";
        return true;
    }
    if (HasControlChar(name.data(), name.size())) return false;
    out = L"\"";
    AppendEscaped(out, name.data(), name.size());
    out += L'"';
    return true;
}

bool FormatRegKeyHeader(const std::wstring& fullPath, std::wstring& out) {
    if (fullPath.empty() || HasControlChar(fullPath.data(), fullPath.size())) return false;
    out = L"\r\n[" + fullPath + L"]\r\n";
    return true;
}

bool FormatRegValue(const std::wstring& name, DWORD type, const BYTE* data, DWORD size, std::wstring& out) {
    std::wstring piece;
    if (!FormatRegValueName(name, piece)) return false;
    if (type == REG_SZ && IsPlainRegString(data, size)) {
        piece += L"=\"";
        AppendEscaped(piece, reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t) - 1);
        piece += L"\"\r\n";
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD v = 0;
        memcpy(&v, data, sizeof v);
        piece += FormatString(L"=dword:%08x\r\n", static_cast<unsigned>(v));
    } else {
        piece += type == REG_BINARY ? std::wstring(L"=hex:") : FormatString(L"=hex(%x):", static_cast<unsigned>(type));
        AppendHexBytes(piece, data, size);
    }
    out = std::move(piece);
    return true;
}

RegExportResult ExportKey(RegExportBuffer& buffer, HKEY root, const std::wstring& keyText, bool view64) {
    const wchar_t* rootName = RegRootName(root);
    std::wstring key = TrimTrailingBackslashes(keyText);
    if (!rootName || key.empty()) return RegExportResult::Failed;
    std::wstring fullPath = rootName;
    JoinPath(fullPath, key);
    // The other view's mirror as a whole is never exported (nor deleted). A key inside it,
    // named by its explicit path, is exported like any other, so that its repair keeps its
    // backup; the mirrors below it are left out as everywhere.
    size_t last = key.rfind(L'\\');
    if (EqualsNoCase(last == std::wstring::npos ? key : key.substr(last + 1), L"wow6432node"))
        return RegExportResult::Failed;

    const REGSAM access = ExportAccess(view64);
    UniqueHKey hkey;
    LONG rc = OpenRegKey(root, key.c_str(), access, hkey);
    if (rc != ERROR_SUCCESS) return ResultOfOpen(rc);

    const size_t mark = buffer.m_lines.size();
    TreeWriter writer(buffer, access);
    if (!writer.Write(hkey.Get(), fullPath, 0)) {
        buffer.DropFrom(mark);
        return RegExportResult::Failed;
    }
    buffer.EndExport(mark);
    return RegExportResult::Exported;
}

RegExportResult ExportValue(RegExportBuffer& buffer, HKEY root, const std::wstring& keyText,
                            const std::wstring& valueName, bool view64) {
    const wchar_t* rootName = RegRootName(root);
    if (!rootName) return RegExportResult::Failed;
    // Blanks at either end belong to the key's name as the change opens it: trimming them
    // would export another key (or none) than the one changed, so such a text is refused.
    if (Trim(keyText) != keyText) return RegExportResult::Failed;
    std::wstring key = TrimTrailingBackslashes(keyText);
    std::wstring fullPath = rootName;
    if (!key.empty()) JoinPath(fullPath, key);

    UniqueHKey hkey;
    LONG rc = OpenRegKey(root, key.c_str(), ExportAccess(view64), hkey);
    if (rc != ERROR_SUCCESS) return ResultOfOpen(rc);

    DWORD type = 0;
    DWORD size = kRegExportDataBytes;
    rc = ::RegQueryValueExW(hkey.Get(), valueName.c_str(), nullptr, &type, buffer.m_dataScratch.data(), &size);
    if (rc == ERROR_FILE_NOT_FOUND) return RegExportResult::Missing;
    if (rc != ERROR_SUCCESS) return RegExportResult::Failed;
    std::wstring header, piece;
    if (!FormatRegKeyHeader(fullPath, header) ||
        !FormatRegValue(valueName, type, buffer.m_dataScratch.data(), size, piece))
        return RegExportResult::Failed;
    const size_t mark = buffer.m_lines.size();
    buffer.m_lines.push_back(std::move(header));
    buffer.m_lines.push_back(std::move(piece));
    buffer.EndExport(mark);
    return RegExportResult::Exported;
}

bool WriteRegFile(const RegExportBuffer& buffer, const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        WriteLog(L"Failed to export : " + path);
        return false;
    }
    WriteLog(L"Export  Reg To FileName " + path);
    auto writeAll = [&](const void* data, size_t bytes) {
        const BYTE* p = static_cast<const BYTE*>(data);
        while (bytes > 0) {
            DWORD chunk = bytes > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes);
            DWORD written = 0;
            if (!::WriteFile(file.Get(), p, chunk, &written, nullptr) || written != chunk) return false;
            p += chunk;
            bytes -= chunk;
        }
        return true;
    };
    const WORD bom = 0xFEFF;
    bool ok = writeAll(&bom, sizeof bom);
    if (ok) WriteLog(L"Done writing Unicode sign");
    if (ok)
        ok = ForEachPieceInFileOrder(buffer, [&](const std::wstring& piece) {
            return writeAll(piece.data(), piece.size() * sizeof(wchar_t));
        });
    if (!ok) {
        WriteLog(L"Failed to export : " + path);
        return false;
    }
    file.Reset();
    WriteLog(L"Sucessfully wrote to : " + path);
    return true;
}
