// The file-reference test: decides whether registry text that is meant to name a file
// names one that is gone. It leans towards present: whatever it cannot read as a plain
// local path, whatever the system protects, whatever lies on a drive that is not fixed
// (by setting) and whatever a stop request interrupts counts as present. Only a definite
// absence is reported, because a false "missing" makes the repair delete a live entry.
//
// Runs on the scan worker thread, which has file-system redirection switched off; the
// process-wide cache and lists are not locked.
#pragma once

#include <windows.h>

#include <string>

class CCategory;

// Splits a path the way the C run-time splitter does, without its fixed buffers: "\" and
// "/" separate folders, a drive is a character followed by ":" at the start, and the
// extension is everything after the last dot of the last component (commas and blanks
// included, so "x.ico,0" has the extension ".ico,0"). A part the path lacks stays empty.
class CSplitPath {
public:
    CSplitPath() = default;
    explicit CSplitPath(const std::wstring& path) { Split(path); }
    virtual ~CSplitPath() = default;

    void Split(const std::wstring& path);

    std::wstring m_strDrive;      // "C:"
    std::wstring m_strDirectory;  // "\folder\" with its leading and trailing separator
    std::wstring m_strName;       // file name without the extension
    std::wstring m_strExtension;  // ".ext" with its leading dot
};

// The central test. True when text names a file that is missing and the caller should
// report it; false when it is present, skipped or cannot be decided. The seven options, in
// the order every caller passes them:
//   1 bTestProtectedPaths  a path the protected-path list refuses counts as present
//   2 bTestProtectedWords  a path holding a protected word counts as present
//   3 bPassThrough         handed on unchanged to the arguments of a rundll32 command
//   4 bKeepOwnView         on 64-bit Windows test the path itself, not its folder twin
//                          (a "program files" path always gets its twin)
//   5 bNoSystem32Twin      only the Program Files twin is tried, never system32/SysWOW64
//   6 bTestArguments       the arguments and a quoted part of a command line are tested
//   7 bTestNetworkPaths    network paths are tested; when clear they count as present
// pCategory gives the stop request and the system folder; it may be null (never stopped).
bool IsFileReferenceMissing(CCategory* pCategory, const std::wstring& strText, bool bTestProtectedPaths,
                            bool bTestProtectedWords, bool bPassThrough, bool bKeepOwnView, bool bNoSystem32Twin,
                            bool bTestArguments, bool bTestNetworkPaths);

// The path of the program or file a command line names (quotes, switches, resource
// numbers and arguments removed; environment variables expanded when that succeeds).
std::wstring CommandLineToPath(std::wstring strCommand);

// -1 nothing there, 0 a folder, 1 a file (GetFileAttributesW; no expansion, no redirection
// change).
int GetPathKind(const std::wstring& path);
// True exactly when GetPathKind answers 0.
bool IsExistingFolder(const std::wstring& path);
// 1 present, 0 not decidable as a local path, -1 missing. Finds a program followed by
// unquoted arguments through the prefixes of the path.
int TestPathOnDrives(const std::wstring& path);
// True when the path (longer than 4 characters) ends in a device name such as "\CON".
bool IsDeviceName(const std::wstring& path);
// TestPathOnDrives of the path, or of its system32/SysWOW64 or Program Files twin first.
int TestSystemFolderVariant(const std::wstring& path, bool bNoSystem32Twin);
// True when every argument of a rundll32 command is present (or the text is not one).
bool TestRundllCommand(CCategory* pCategory, const std::wstring& strText, bool bTestProtectedPaths,
                       bool bTestProtectedWords, bool bPassThrough, bool bKeepOwnView, bool bNoSystem32Twin,
                       bool bTestArguments, bool bTestNetworkPaths);
// True when the registered application paths name an existing or protected file for the
// name, or a text with a variable or quotes that is not tested as it stands; the name is
// then replaced by that text.
bool FindInAppPaths(std::wstring& name);
// True when the lower-cased path holds a protected word.
bool ContainsProtectedWord(const std::wstring& path);
// Ends work right after the first occurrence of ext when it occurs after the first
// character and is followed by more text; true when it did.
bool CutAfterProgramExtension(std::wstring& work, const std::wstring& ext);
// True when Windows File Protection protects the file.
bool IsSfcProtectedFile(const std::wstring& path);
// True only on Windows of major version above 5 when SfcIsKeyProtected (looked up once)
// answers non-zero for the key.
bool IsSfcProtectedKey(HKEY root, const std::wstring& subKey, REGSAM access);

// Forgets every text found present. The program never calls it during a run; tests do,
// so that each case starts from an empty cache.
void ClearFileReferenceCache();

// What the test asks the system that a test cannot arrange under Wine (a file protected by
// Windows, a drive that is removable). Set to the real calls by default.
struct FileReferenceSystemCalls {
    // SfcIsFileProtected (sfc.dll, looked up once) with no RPC handle; false without it.
    bool (*IsFileProtected)(const std::wstring& path);
    // GetDriveTypeW of a drive root such as "C:\".
    UINT (*GetDriveType)(const std::wstring& root);
};
FileReferenceSystemCalls& GetFileReferenceSystemCalls();
FileReferenceSystemCalls RealFileReferenceSystemCalls();

// Replaces the calls for its lifetime and puts the previous ones back.
class ScopedFileReferenceSystemCalls {
public:
    explicit ScopedFileReferenceSystemCalls(const FileReferenceSystemCalls& calls)
        : m_saved(GetFileReferenceSystemCalls()) {
        GetFileReferenceSystemCalls() = calls;
    }
    ~ScopedFileReferenceSystemCalls() { GetFileReferenceSystemCalls() = m_saved; }
    ScopedFileReferenceSystemCalls(const ScopedFileReferenceSystemCalls&) = delete;
    ScopedFileReferenceSystemCalls& operator=(const ScopedFileReferenceSystemCalls&) = delete;

private:
    FileReferenceSystemCalls m_saved;
};
