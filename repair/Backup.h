// Undoable repair: every registry change of a clean run goes through one operation record
// run on behalf of one backup session. The session exports what is about to be deleted or
// rewritten as registry text (one buffer per registry view) and, when the run ends, writes
// that text into a zip archive ("NNNNNNNN.rxb") and a record file ("NNNNNNNN.rmx") in the
// per-user folder "Partial Backups\". Undo reads the record file back and imports the
// archive's text with the system registry editor.
//
// The record folder is writable by any program of the user while undo may run as an
// administrator, so a record read from disk may only hold what the program itself writes
// there: exported-file records (kind 6) naming an archive entry "NNNNNNNN.reg".
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "repair/RegExport.h"
#include "repair/ZipArchive.h"

struct BackupHolder;  // scan/ScanManager.h

// Operation kinds.
constexpr int32_t kOpCopyFile = 1;
constexpr int32_t kOpMoveFile = 2;
constexpr int32_t kOpDeleteFile = 3;
constexpr int32_t kOpCreateKey = 4;
constexpr int32_t kOpDeleteKey = 5;
constexpr int32_t kOpDeleteKeyExported = 6;  // also the record of one exported file
constexpr int32_t kOpCreateValue = 7;
constexpr int32_t kOpSetValue = 8;
constexpr int32_t kOpDeleteValue = 9;

// Value kinds of kinds 7, 8 and 9.
constexpr int32_t kValueKindString = 0;
constexpr int32_t kValueKindDword = 1;
constexpr int32_t kValueKindBinary = 2;
constexpr int32_t kValueKindExpandString = 3;

// Root indexes.
constexpr int kRootClassesRoot = 0;
constexpr int kRootCurrentUser = 1;
constexpr int kRootLocalMachine = 2;
constexpr int kRootUsers = 3;
constexpr int kRootCurrentConfig = 4;

constexpr const wchar_t* kPartialBackupsFolder = L"Partial Backups\\";
constexpr const wchar_t* kBackupArchiveExt = L"rxb";
constexpr const wchar_t* kBackupRecordExt = L"rmx";
constexpr const wchar_t* kBackupEntryExt = L"reg";
constexpr const wchar_t* kBackupTempRegFile = L"temp__reg.reg";
// s0 of the record kept for an exported file.
constexpr const wchar_t* kExportedFileMarker = L"waste";
// How long undo waits for the registry editor; a longer import counts as failed.
constexpr DWORD kRegImportTimeoutMs = 9000;

// One repair step. Slots: strings s0.., ints i0.. (their meaning per kind is in Backup.cpp).
struct COperation {
    std::vector<std::wstring> strings;
    std::vector<int32_t> ints;
    std::vector<uint8_t> data;  // owned bytes; only read from records, never built
    bool view64 = false;        // the 64-bit registry view (64-bit Windows only)
    int32_t type = 0;
};

// The system calls of undo that tests must not make for real.
struct RepairSystemCalls {
    // Imports registry text silently; true when the editor ran and finished in time.
    bool (*importRegFile)(const std::wstring& path, bool view64);
    // Tells the user about a failure (a message box over the active window).
    void (*showMessage)(const std::wstring& text);
};
// Replaces the calls (a null member keeps the real one); returns the previous set.
RepairSystemCalls SetRepairSystemCalls(const RepairSystemCalls& calls);

class CBackup {
public:
    // Ensures the session folder and takes the system's bitness; collects nothing yet.
    explicit CBackup(std::wstring description = std::wstring());
    // Closes an open archive and writes the record file when the session kept operations
    // it has not saved yet (a session read from disk is never written back).
    ~CBackup();
    CBackup(const CBackup&) = delete;
    CBackup& operator=(const CBackup&) = delete;

    // Creates the export buffers (32-bit view always, 64-bit view on 64-bit Windows) and
    // marks the session as one that exports and archives at its end.
    void CreateExportBuffers();
    void FreeExportBuffers();

    // Runs the operation. Kinds 5, 6, 8 and 9 are discarded after the run (their undo is the
    // exported text); any other kind is kept. False when the run failed.
    bool AddOperation(std::unique_ptr<COperation> operation);
    bool RunOperation(COperation& operation);
    bool UndoOperation(COperation& operation);
    // Undoes the operations newest first; stops at the first failure with a message.
    bool UndoAll();
    // Writes the export buffers into the archive, one entry and one kept record per view.
    bool ExportRegFilesAndAddOperation();
    // The session folder followed by the next free eight-digit number.
    std::wstring GetNextBaseName() const;
    // Writes (store) or reads the record file. Reading needs a record path and refuses a
    // damaged or foreign file as a whole (nothing is added then).
    bool Serialize(bool store);

    RegExportBuffer* ExportBufferFor(bool view64) const;

    bool isWow64 = false;
    bool collectsExports = false;
    std::unique_ptr<RegExportBuffer> m_pRegExport32;
    std::unique_ptr<RegExportBuffer> m_pRegExport64;
    std::wstring m_strRecordPath;
    std::vector<std::unique_ptr<COperation>> operations;
    std::wstring m_strFolder;  // ends with a backslash
    std::wstring m_strDescription;
    std::wstring m_strArchivePath;
    int64_t m_time = 0;  // seconds since 1970, UTC
    ZipWriter m_zipWriter;
    ZipReader m_zipReader;
    int32_t reserved = 0;
    int32_t exportCount = 0;

private:
    bool RunDeleteKey(COperation& op, REGSAM runAccess);
    bool BackUpValue(const COperation& op, HKEY root, const wchar_t* log64, const wchar_t* log32);
    bool RunSetValue(COperation& op, REGSAM runAccess);
    bool RunDeleteValue(COperation& op, REGSAM runAccess);
    bool UndoFromArchive(COperation& op);
    // The buffer a change backs up into; none when the session has no folder to save it in.
    RegExportBuffer* BackupBufferFor(bool view64) const;
    REGSAM RunAccess(const COperation& op) const;
    bool StoreRecordFile();
    bool LoadRecordFile();

    bool m_bUnsaved = false;  // operations kept since the last save
};

// Session life of a clean run (user-interface thread, before the worker starts and after
// it has finished).
void BeginBackupSession(BackupHolder* holder);
// Archives the exports, frees the session (writing its record) and clears the holder.
void EndBackupSession(BackupHolder* holder);

// The factories the repair of problems uses; each fails with a log line when the holder
// has no session.
bool AddDeleteKeyOperation(BackupHolder* holder, int root, const std::wstring& key, bool exportedFlag, bool view64);
bool AddDeleteValueOperation(BackupHolder* holder, int root, const std::wstring& key, const std::wstring& valueName,
                             bool view64);
// True only when the value was written.
bool AddSetValueOperation(BackupHolder* holder, int root, const std::wstring& key, const std::wstring& valueName,
                          const std::wstring& data, bool view64);

// 0 HKEY_CLASSES_ROOT .. 4 HKEY_CURRENT_CONFIG; null for any other index.
HKEY RootIndexToHkey(int index);
// Exact, case-sensitive root names to 0..4; -1 for any other text.
int RootNameToIndex(const std::wstring& name);
// Deletes a key and its sub-keys in the view of access; a key named "wow6432node" is left
// alone (success) and a sub-key of that name stops the descent. The system status, 0 for
// success.
LONG DeleteKeyTree(HKEY parent, const std::wstring& key, REGSAM access);
// The real import: the system's own registry editor (its full path, never a search) runs
// "/s" on the file, in the 64-bit or 32-bit build by view; true when it started and ended
// within kRegImportTimeoutMs.
bool ImportRegFile(const std::wstring& path, bool view64);
// "00000001.reg": an archive entry name the program writes.
bool IsBackupEntryName(const std::wstring& name);
