// The zip archive of a backup session (".rxb"): created for writing at the end of a clean
// run, opened for reading by undo. Entries are extracted only under a plain file name into
// the folder given, so no entry name can reach outside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Largest entry that extraction writes out; a larger one is refused as damaged.
constexpr uint64_t kZipMaxEntryBytes = 512ull * 1024ull * 1024ull;

// True for a name that is one file name in one folder: not empty, no path separator, drive
// or stream colon, no control character, not "." or "..", no trailing dot or blank.
bool IsPlainFileName(const std::wstring& name);

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();  // closes an open archive
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates the archive (replacing a file of that name); false when it cannot be made.
    bool Create(const std::wstring& path);
    // Adds the file's bytes under the entry name (deflated). 0 on success, else an error
    // code of the zip library or -1 when the file cannot be read.
    int AddFile(const std::wstring& entryName, const std::wstring& filePath);
    // Writes the central directory and closes; true when the archive is complete.
    bool Close();
    bool IsOpen() const { return m_zip != nullptr; }

private:
    void* m_zip = nullptr;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return m_unz != nullptr; }

    // Number of entries (0 when closed).
    int GetEntryCount();
    // The name of entry index, its bytes taken one for one as characters; false out of range.
    bool GetEntryName(int index, std::wstring& name);
    // Folder the extraction writes into (a trailing backslash is added when missing).
    void SetExtractFolder(const std::wstring& folder);
    // Extracts entry index to fileName in the extraction folder. 0 on success; -1 for a
    // name that is not a plain file name, an entry that is missing, too large, damaged or
    // cannot be written (a partial file is removed).
    int ExtractEntry(int index, const std::wstring& fileName);

private:
    bool GoTo(int index);

    void* m_unz = nullptr;
    std::wstring m_folder;
};
