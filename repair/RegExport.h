// Registry text export: before a repair deletes a key or deletes or rewrites a value, its
// current content is appended as registry-editor text ("Windows Registry Editor Version
// 5.00") to an in-memory buffer, one per registry view; at the end of the clean run each
// buffer becomes one UTF-16LE file that "regedit /s" imports to undo the repair.
//
// The text is lossless or the export fails: whatever cannot be written so that the editor
// gives back exactly the same key, name, type and bytes makes the export fail, and the
// caller then leaves the registry alone. Nothing read from the registry can add a line of
// its own to the text (a name or key carrying a line break is refused, string data with
// control characters goes out as hex).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// First piece of every export.
constexpr const wchar_t* kRegFileHeader = L"Windows Registry Editor Version 5.00\r\n";
// Scratch sizes of one buffer: value names up to 16383 characters, data up to 4 MiB. A
// value that does not fit cannot be exported, which blocks its change.
constexpr DWORD kRegExportNameChars = 16384;
constexpr DWORD kRegExportDataBytes = 4u * 1024u * 1024u;
// Sub-key names are at most 255 characters; the enumeration buffer is generous.
constexpr DWORD kRegExportSubKeyChars = 520;
// Deeper trees than the registry itself allows are refused rather than recursed into.
constexpr int kRegExportMaxDepth = 512;
// The hex wrap: a continuation line starts when the running position passes a multiple
// of this width.
constexpr size_t kRegHexLineWidth = 77;

class RegExportBuffer {
public:
    RegExportBuffer();
    RegExportBuffer(const RegExportBuffer&) = delete;
    RegExportBuffer& operator=(const RegExportBuffer&) = delete;

    const std::vector<std::wstring>& Lines() const { return m_lines; }
    // The file's text: the header line, then the exports newest first. The editor applies
    // the text in order, so the oldest state of a key or value that a run changed twice is
    // the one that stays after the import.
    std::wstring Text() const;
    // Marks the pieces from index first on as one export.
    void EndExport(size_t first) { m_exportStarts.push_back(first); }
    // Drops the pieces from index first on (an export that failed half-way).
    void DropFrom(size_t first) { m_lines.resize(first); }

    // Used by the exporter: scratch buffers reused for every value of the session.
    std::vector<wchar_t> m_nameScratch;
    std::vector<BYTE> m_dataScratch;
    std::vector<std::wstring> m_lines;
    std::vector<size_t> m_exportStarts;  // first piece of each export, in the order made
};

enum class RegExportResult {
    Exported,  // the content is in the buffer
    Missing,   // the key (or value) does not exist: nothing to back up, nothing appended
    Failed,    // it exists but could not be written completely; the buffer is unchanged
};

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG"; null for any other key.
const wchar_t* RegRootName(HKEY root);

// Appends the key and its whole sub-tree (values of a key before its sub-keys, depth first,
// in the registry's order). A key named "Wow6432Node" is never exported (Failed), and
// sub-keys of that name are left out at every level, as the delete leaves them.
RegExportResult ExportKey(RegExportBuffer& buffer, HKEY root, const std::wstring& key, bool view64);
// Appends the key header and the one value (empty name: the default value; an empty key:
// the root's own values). A key text with blanks at either end fails.
RegExportResult ExportValue(RegExportBuffer& buffer, HKEY root, const std::wstring& key,
                            const std::wstring& valueName, bool view64);
// Byte-order mark, then Text() as UTF-16LE. False when the file cannot be created or
// written completely.
bool WriteRegFile(const RegExportBuffer& buffer, const std::wstring& path);

// ---- The formatter, piece by piece ----
// The quoted name part ("@" only for the empty name); false for a name that the format
// cannot carry (a character below 0x20).
bool FormatRegValueName(const std::wstring& name, std::wstring& out);
// "\r\n[" + path + "]\r\n"; false for a path that the format cannot carry.
bool FormatRegKeyHeader(const std::wstring& fullPath, std::wstring& out);
// One value piece ending in CR LF, from exactly the bytes the registry returned.
bool FormatRegValue(const std::wstring& name, DWORD type, const BYTE* data, DWORD size, std::wstring& out);
