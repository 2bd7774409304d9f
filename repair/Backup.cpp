// Operation slots by kind (s = strings, i = ints):
//   1 copy file     s0 source, s1 target; i0 overwrite     undo: delete s1
//   2 move file     s0 source, s1 target                   undo: move s1 back to s0
//   3 delete file   s0 path (to the recycle bin)           undo: impossible
//   4 create key    s0 key; i0 root                        undo: delete the key itself
//   5 delete key    s0 key; i0 root; undo: s1 entry        undo: import entry s1
//   6 as 5; kept for an exported file: s0 "waste", s1 entry, i0 1
//   7 create value  s0 key, s1 name, s2 text; i0 kind, i1 root, i2 number   undo: delete s1
//   8 set value     as 7; undo: entry s3 (kinds 0, 3) or s2 (kind 1)         undo: import
//   9 delete value  s0 key, s1 name; i0 root; undo: i1 kind, s2 text, i2 number, data
#include "repair/Backup.h"

#include <shlwapi.h>

#include <ctime>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "core/Log.h"
#include "core/SysHelpers.h"
#include "framework/Archive.h"
#include "framework/Handle.h"
#include "framework/ProcAddress.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/KeyPath.h"
#include "scan/ScanManager.h"

namespace {

// The form of every date text of the settings.
constexpr const wchar_t* kDateTextFormat = L"%a. %B %d, %Y. %I:%M %p";
// The smallest operation record: type, three counts, view flag and the zero data marker.
constexpr size_t kMinRecordBytes = 6 * sizeof(int32_t);
// Counted strings take at least their 4-byte mark and length.
constexpr size_t kMinStringBytes = 4;

void ShowMessageBox(const std::wstring& text) {
    ::MessageBoxW(::GetActiveWindow(), text.c_str(), GetAppTitle().c_str(), MB_OK | MB_ICONERROR);
}

RepairSystemCalls g_calls = {&ImportRegFile, &ShowMessageBox};

int64_t NowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

bool IsAdminOnce() {
    static const bool admin = IsUserAdmin();
    return admin;
}

const std::wstring& StringSlot(const COperation& op, size_t i) {
    static const std::wstring empty;
    return i < op.strings.size() ? op.strings[i] : empty;
}

bool HasSlots(const COperation& op, size_t strings, size_t ints) {
    return op.strings.size() >= strings && op.ints.size() >= ints;
}

std::wstring ReplaceExtension(const std::wstring& path, const wchar_t* ext) {
    if (path.size() < 3) return std::wstring();
    return path.substr(0, path.size() - 3) + ext;
}

// Writes a value of one of the program's kinds. A status code; ERROR_INVALID_PARAMETER for
// another kind.
LONG WriteValueByKind(HKEY key, const std::wstring& name, int32_t kind, const std::wstring& text, int32_t number,
                      const std::vector<uint8_t>* bytes) {
    switch (kind) {
        case kValueKindString:
        case kValueKindExpandString:
            return ::RegSetValueExW(key, name.c_str(), 0, kind == kValueKindString ? REG_SZ : REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        case kValueKindDword: {
            DWORD v = static_cast<DWORD>(number);
            return ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        }
        case kValueKindBinary:
            if (!bytes) break;
            return ::RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes->empty() ? nullptr : bytes->data(),
                                    static_cast<DWORD>(bytes->size()));
        default:
            break;
    }
    return ERROR_INVALID_PARAMETER;
}

LONG CreateKey(HKEY root, const std::wstring& key, REGSAM access, UniqueHKey& out) {
    return ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, out.Put(),
                             nullptr);
}

using RegDeleteKeyExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

RegDeleteKeyExWFn GetRegDeleteKeyEx() {
    static const RegDeleteKeyExWFn fn = LookUpLoadedProc<RegDeleteKeyExWFn>(L"advapi32.dll", "RegDeleteKeyExW");
    return fn;
}

// Deletes one key that has no sub-keys, in the view of access.
LONG DeleteSingleKey(HKEY parent, const std::wstring& key, REGSAM access) {
    if (IsWindows64()) {
        if (RegDeleteKeyExWFn fn = GetRegDeleteKeyEx()) return fn(parent, key.c_str(), access & (kRegView32 | kRegView64), 0);
        return ::RegDeleteKeyW(parent, key.c_str());
    }
    // No recursive shell delete as a fall-back: it would also take the sub-keys the export
    // left out (the "Wow6432Node" ones), which no undo could bring back.
    return ::RegDeleteKeyW(parent, key.c_str());
}

std::wstring LocalDateText(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    const struct tm* local = ::localtime(&t);  // the record is written on the interface thread only
    wchar_t text[128] = {};
    if (!local || wcsftime(text, 128, kDateTextFormat, local) == 0) return std::wstring();
    return text;
}

std::wstring LastPathPart(const std::wstring& path) {
    size_t at = path.rfind(L'\\');
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring ParentPath(const std::wstring& path) {
    size_t at = path.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

}  // namespace

RepairSystemCalls SetRepairSystemCalls(const RepairSystemCalls& calls) {
    RepairSystemCalls previous = g_calls;
    g_calls.importRegFile = calls.importRegFile ? calls.importRegFile : &ImportRegFile;
    g_calls.showMessage = calls.showMessage ? calls.showMessage : &ShowMessageBox;
    return previous;
}

// ---- Roots ----

HKEY RootIndexToHkey(int index) { return RootKeyAtIndex(index); }

int RootNameToIndex(const std::wstring& name) { return RootIndexFromName(name); }

bool IsBackupEntryName(const std::wstring& name) {
    if (name.size() != 12 || name.compare(8, 4, std::wstring(L".") + kBackupEntryExt) != 0) return false;
    for (size_t i = 0; i < 8; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return false;
    }
    return true;
}

// ---- Key tree delete ----

LONG DeleteKeyTree(HKEY parent, const std::wstring& key, REGSAM access) {
    if (EqualsNoCase(LastPathPart(key), L"wow6432node")) return ERROR_SUCCESS;
    {
        UniqueHKey hkey;
        LONG rc = OpenRegKey(parent, key.c_str(), access, hkey);
        if (rc != ERROR_SUCCESS) return rc;
        std::wstring previous;
        for (;;) {
            wchar_t name[257];
            DWORD nameLen = 257;
            rc = ::RegEnumKeyExW(hkey.Get(), 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS) break;  // no sub-key left (or none readable: the delete says)
            std::wstring sub(name, nameLen);
            // The other view's mirror stays; a sub-key that survived its own delete ends the loop.
            if (EqualsNoCase(sub, L"wow6432node") || sub == previous) break;
            rc = DeleteKeyTree(hkey.Get(), sub, access);
            if (rc != ERROR_SUCCESS) return rc;
            previous = sub;
        }
    }
    return DeleteSingleKey(parent, key, access);
}

// ---- Import ----

bool ImportRegFile(const std::wstring& path, bool view64) {
    // The editor by its full path: the program may run elevated, and a search would start
    // whatever "regedit.exe" the current folder holds.
    wchar_t folder[MAX_PATH] = {};
    UINT n = 0;
    const bool wow64 = IsWindows64();
    if (wow64 && !view64)
        n = ::GetSystemWow64DirectoryW(folder, MAX_PATH);
    else
        n = ::GetWindowsDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::wstring exe = folder;
    JoinPath(exe, L"regedit.exe");
    std::wstring commandLine = L"\"" + exe + L"\" /s \"" + path + L"\"";

    // The native editor reads the native view's paths.
    std::unique_ptr<FsRedirectionOff> redirection;
    if (view64 && wow64) redirection = std::make_unique<FsRedirectionOff>();
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(L'\0');
    if (!::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                          &pi))
        return false;
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    return ::WaitForSingleObject(process.Get(), kRegImportTimeoutMs) == WAIT_OBJECT_0;
}

// ---- Session ----

CBackup::CBackup(std::wstring description) : isWow64(IsWow64()), m_strDescription(std::move(description)) {
    std::wstring dataFolder;
    if (GetUserDataFolder(dataFolder)) {
        std::wstring folder = dataFolder;
        JoinPath(folder, kPartialBackupsFolder);
        // Without the folder the backup could never be saved: the session then changes nothing.
        if (CreateDirectoryPath(folder)) m_strFolder = folder;
    }
}

CBackup::~CBackup() {
    FreeExportBuffers();
    m_zipWriter.Close();
    m_zipReader.Close();
    if (m_bUnsaved && !operations.empty()) Serialize(true);
}

void CBackup::CreateExportBuffers() {
    collectsExports = true;
    m_pRegExport32 = std::make_unique<RegExportBuffer>();
    WriteLog(L"Allocate Mem For Export m_pRegExport32");
    if (isWow64) {
        m_pRegExport64 = std::make_unique<RegExportBuffer>();
        WriteLog(L"Allocate Mem For Export 64 bits");
    } else {
        WriteLog(L"**not allocate Mem For Export 64 bits system not found");
    }
    m_time = NowSeconds();
}

void CBackup::FreeExportBuffers() {
    m_pRegExport32.reset();
    m_pRegExport64.reset();
}

RegExportBuffer* CBackup::ExportBufferFor(bool view64) const {
    return view64 && isWow64 ? m_pRegExport64.get() : m_pRegExport32.get();
}

RegExportBuffer* CBackup::BackupBufferFor(bool view64) const {
    return m_strFolder.empty() ? nullptr : ExportBufferFor(view64);
}

REGSAM CBackup::RunAccess(const COperation& op) const {
    REGSAM access = KEY_READ | KEY_WRITE;
    if (isWow64) access |= op.view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    return access;
}

bool CBackup::AddOperation(std::unique_ptr<COperation> operation) {
    WriteLog(L"Trying to Add operation");
    if (!operation || !RunOperation(*operation)) {
        WriteLog(L"Add operation FAILED");
        return false;
    }
    const int32_t type = operation->type;
    if (type == kOpDeleteKey || type == kOpDeleteKeyExported || type == kOpSetValue || type == kOpDeleteValue) {
        WriteLog(L"operation Not added for key delete or value delete");
        return true;
    }
    operations.push_back(std::move(operation));
    m_bUnsaved = true;
    m_time = NowSeconds();
    WriteLog(L"Add operation Done");
    return true;
}

bool CBackup::RunOperation(COperation& op) {
    IsAdminOnce();
    WriteLog(L"Attempting to Run Operation");
    PumpMessages();
    const REGSAM access = RunAccess(op);
    switch (op.type) {
        case kOpCopyFile:
            if (!HasSlots(op, 2, 1)) return false;
            return ::CopyFileW(op.strings[0].c_str(), op.strings[1].c_str(), op.ints[0] == 0) != FALSE;
        case kOpMoveFile:
            if (!HasSlots(op, 2, 0)) return false;
            return ::MoveFileW(op.strings[0].c_str(), op.strings[1].c_str()) != FALSE;
        case kOpDeleteFile:
            if (!HasSlots(op, 1, 0) || !FileExists(op.strings[0])) return false;
            return DeleteToRecycleBin(op.strings[0]);
        case kOpCreateKey: {
            if (!HasSlots(op, 1, 1)) return false;
            WriteLog(L"Attempting to create key");
            UniqueHKey key;
            if (CreateKey(RootIndexToHkey(op.ints[0]), op.strings[0], access, key) != ERROR_SUCCESS) return false;
            WriteLog(L"create key OK!");
            return true;
        }
        case kOpDeleteKey:
        case kOpDeleteKeyExported:
            return RunDeleteKey(op, access);
        case kOpCreateValue: {
            if (!HasSlots(op, 3, 3)) return false;
            WriteLog(L"Attempting to Create key and create Value");
            UniqueHKey key;
            LONG rc = CreateKey(RootIndexToHkey(op.ints[1]), op.strings[0], access, key);
            if (rc == ERROR_SUCCESS)
                rc = op.ints[0] == kValueKindBinary
                         ? ERROR_INVALID_PARAMETER
                         : WriteValueByKind(key.Get(), op.strings[1], op.ints[0], op.strings[2], op.ints[2], nullptr);
            WriteLog(rc == ERROR_SUCCESS ? L"Create key and create Value done" : L"Create key and create Value FAILED");
            return rc == ERROR_SUCCESS;
        }
        case kOpSetValue:
            return RunSetValue(op, access);
        case kOpDeleteValue:
            return RunDeleteValue(op, access);
        default:
            return false;
    }
}

bool CBackup::RunDeleteKey(COperation& op, REGSAM runAccess) {
    if (!HasSlots(op, 1, 1)) return false;
    const HKEY root = RootIndexToHkey(op.ints[0]);
    const std::wstring& key = op.strings[0];
    WriteLog(op.view64 ? L"Attempting to Backup for Set Registry Value - 64 bit"
                       : L"Attempting to Backup for Set Registry Value - 32 bit");
    RegExportBuffer* buffer = BackupBufferFor(op.view64);
    if (!buffer) {
        WriteLog(L"No export buffer: key left as it is");
        return false;
    }
    switch (ExportKey(*buffer, root, key, op.view64)) {
        case RegExportResult::Missing:
            return true;  // nothing there: the key is gone
        case RegExportResult::Failed:
            WriteLog(L"Export of the key failed: key left as it is");
            return false;
        case RegExportResult::Exported:
            break;
    }
    {
        UniqueHKey probe;
        LONG rc = OpenRegKey(root, key.c_str(), runAccess, probe);
        if (rc == ERROR_FILE_NOT_FOUND) return true;
        if (rc != ERROR_SUCCESS) return false;
    }
    const bool deleted = DeleteKeyTree(root, key, runAccess) == ERROR_SUCCESS;
    WriteLog(deleted ? L"KEY DELETED" : L"KEY NOT DELETED");
    if (IsAdminOnce()) {
        UniqueHKey after;
        // An administrator who cannot remove a key would see it reported by every scan.
        if (OpenRegKey(root, key.c_str(), runAccess, after) == ERROR_SUCCESS) GetApp().AddToExcludeList(key);
    }
    return deleted;
}

bool CBackup::BackUpValue(const COperation& op, HKEY root, const wchar_t* log64, const wchar_t* log32) {
    WriteLog(op.view64 ? log64 : log32);
    RegExportBuffer* buffer = BackupBufferFor(op.view64);
    // A value that is not there has nothing to lose; one that is there is changed only once
    // its text is in the buffer.
    if (!buffer || ExportValue(*buffer, root, op.strings[0], op.strings[1], op.view64) == RegExportResult::Failed) {
        WriteLog(L"Export of the value failed: value left as it is");
        return false;
    }
    return true;
}

bool CBackup::RunSetValue(COperation& op, REGSAM runAccess) {
    if (!HasSlots(op, 3, 2)) return false;
    WriteLog(L"Attempting to Set Registry Value - 32 bit");
    const HKEY root = RootIndexToHkey(op.ints[1]);
    if (!BackUpValue(op, root, L"Attempting to Backup for Set Registry Value - 64 bit",
                     L"Attempting to Backup for Set Registry Value - 32 bit"))
        return false;
    UniqueHKey key;
    if (CreateKey(root, op.strings[0], runAccess, key) != ERROR_SUCCESS) return false;
    WriteLog(L"Key Created");
    if (op.ints[0] == kValueKindBinary) return false;
    const int32_t number = op.ints.size() > 2 ? op.ints[2] : 0;
    LONG rc = WriteValueByKind(key.Get(), op.strings[1], op.ints[0], op.strings[2], number, nullptr);
    if (rc != ERROR_SUCCESS) return false;
    WriteLog(L"Value Set ok!");
    return true;
}

bool CBackup::RunDeleteValue(COperation& op, REGSAM runAccess) {
    if (!HasSlots(op, 2, 1)) return false;
    WriteLog(L"Attempting to Delete Value");
    const HKEY root = RootIndexToHkey(op.ints[0]);
    if (!BackUpValue(op, root, L"Attempting to backup Value to be deleted - 64 bit",
                     L"Attempting to backup Value to be deleted - 32 bit"))
        return false;
    UniqueHKey key;
    if (OpenRegKey(root, op.strings[0].c_str(), runAccess, key) != ERROR_SUCCESS) return false;
    const bool deleted = ::RegDeleteValueW(key.Get(), op.strings[1].c_str()) == ERROR_SUCCESS;
    WriteLog(deleted ? L"Value Deleted ok!" : L"Value Deleted failed!");
    return deleted;
}

bool CBackup::UndoOperation(COperation& op) {
    PumpMessages();
    const REGSAM access = RunAccess(op);
    switch (op.type) {
        case kOpCopyFile:
            return HasSlots(op, 2, 0) && ::DeleteFileW(op.strings[1].c_str()) != FALSE;
        case kOpMoveFile: {
            if (!HasSlots(op, 2, 0)) return false;
            std::wstring folder = ParentPath(op.strings[0]);
            if (!folder.empty() && !FileExists(folder)) CreateDirectoryPath(folder);
            return ::MoveFileW(op.strings[1].c_str(), op.strings[0].c_str()) != FALSE;
        }
        case kOpDeleteFile:
            return false;
        case kOpCreateKey:
            return HasSlots(op, 1, 1) &&
                   DeleteSingleKey(RootIndexToHkey(op.ints[0]), op.strings[0], access) == ERROR_SUCCESS;
        case kOpDeleteKey:
        case kOpDeleteKeyExported:
        case kOpSetValue:
            return UndoFromArchive(op);
        case kOpCreateValue: {
            if (!HasSlots(op, 2, 2)) return false;
            UniqueHKey key;
            if (OpenRegKey(RootIndexToHkey(op.ints[1]), op.strings[0].c_str(), access, key) != ERROR_SUCCESS)
                return false;
            return ::RegDeleteValueW(key.Get(), op.strings[1].c_str()) == ERROR_SUCCESS;
        }
        case kOpDeleteValue: {
            if (!HasSlots(op, 3, 3)) return false;
            UniqueHKey key;
            if (CreateKey(RootIndexToHkey(op.ints[0]), op.strings[0], access, key) != ERROR_SUCCESS) return false;
            return WriteValueByKind(key.Get(), op.strings[1], op.ints[1], op.strings[2], op.ints[2], &op.data) ==
                   ERROR_SUCCESS;
        }
        default:
            return false;
    }
}

bool CBackup::UndoFromArchive(COperation& op) {
    std::wstring entry;
    if (op.type == kOpSetValue) {
        if (op.ints.empty()) return false;
        const int32_t kind = op.ints[0];
        if (kind == kValueKindString || kind == kValueKindExpandString)
            entry = StringSlot(op, 3);
        else if (kind == kValueKindDword)
            entry = StringSlot(op, 2);
        else
            return false;
    } else {
        entry = StringSlot(op, 1);
    }
    // Only names of the program's own form are extracted, so nothing lands outside the folder.
    if (!IsBackupEntryName(entry) || m_strFolder.empty()) return false;

    if (!m_zipReader.IsOpen()) {
        if (m_strRecordPath.empty()) return false;
        if (m_strArchivePath.empty()) m_strArchivePath = ReplaceExtension(m_strRecordPath, kBackupArchiveExt);
        if (!m_zipReader.Open(m_strArchivePath)) {
            g_calls.showMessage(GetLangString(L"IDS_UNZIP_ERR", L"RESOURCESTRING"));
            return false;
        }
    }
    m_zipReader.SetExtractFolder(m_strFolder);
    bool lastExtractFailed = false;
    const int count = m_zipReader.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        std::wstring name;
        if (!m_zipReader.GetEntryName(i, name) || name != entry) continue;
        if (m_zipReader.ExtractEntry(i, entry) != 0) {
            lastExtractFailed = true;
            continue;
        }
        const std::wstring extracted = m_strFolder + entry;
        const bool imported = g_calls.importRegFile(extracted, op.view64);
        // The editor has finished with the file only when it ended in time.
        if (imported) ::DeleteFileW(extracted.c_str());
        return imported;
    }
    return !lastExtractFailed;
}

bool CBackup::UndoAll() {
    PumpMessages();
    for (size_t i = operations.size(); i-- > 0;) {
        if (!UndoOperation(*operations[i])) {
            g_calls.showMessage(GetLangString(L"IDS_STR_UNDO_FAILED", L"RESOURCESTRING"));
            return false;
        }
    }
    m_zipReader.Close();
    m_zipWriter.Close();
    return true;
}

std::wstring CBackup::GetNextBaseName() const {
    PumpMessages();
    long highest = 0;
    WIN32_FIND_DATAW fd;
    UniqueFindHandle find(::FindFirstFileW((m_strFolder + L"*.*").c_str(), &fd));
    if (find) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::wstring name = fd.cFileName;
            // The extension compared as the file system compares it, so "7.RMX" is not
            // overwritten by a new session 7.
            size_t at = FindNoCase(name, kBackupRecordExt);
            if (at == std::wstring::npos || at + 3 != name.size()) continue;
            long number = 0;
            for (size_t i = 0; i < name.size() && name[i] >= L'0' && name[i] <= L'9'; ++i) {
                number = number * 10 + (name[i] - L'0');
                if (number > 99999998) {
                    number = 99999998;
                    break;
                }
            }
            if (number > highest) highest = number;
        } while (::FindNextFileW(find.Get(), &fd));
    }
    return m_strFolder + FormatString(L"%.8d", static_cast<int>(highest + 1));
}

bool CBackup::ExportRegFilesAndAddOperation() {
    if (m_strFolder.empty()) {
        WriteLog(L"No partial backup folder: nothing archived");
        return false;
    }
    const int passes = isWow64 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        auto op = std::make_unique<COperation>();
        op->type = kOpDeleteKeyExported;
        op->ints.push_back(1);
        op->strings.push_back(kExportedFileMarker);
        op->view64 = pass == 1;
        WriteLog(L"Exporting Reg File");
        const std::wstring temp = m_strFolder + kBackupTempRegFile;
        if (!m_zipWriter.IsOpen()) {
            if (m_strArchivePath.empty()) m_strArchivePath = GetNextBaseName() + L"." + kBackupArchiveExt;
            if (!m_zipWriter.Create(m_strArchivePath)) {
                WriteLog(L"ZipAdd failed!!");
                return false;
            }
        }
        ::DeleteFileW(temp.c_str());
        bool written = false;
        if (pass == 0) {
            WriteLog(L"Attempting Exporting for 32 bit reg file : " + temp);
            if (!m_pRegExport32) {
                WriteLog(L"m_pRegExport32 not initialized!!");
                return false;
            }
            written = WriteRegFile(*m_pRegExport32, temp);
            WriteLog(written ? L"Reg Export 32 Done !!" : L"Regexport32 failed!!");
        } else if (m_pRegExport64) {
            WriteLog(L"Attempting Exporting for 64 bit reg file : " + temp);
            written = WriteRegFile(*m_pRegExport64, temp);
            WriteLog(written ? L"64 Bit reg export  Done!!" : L"64 Bit reg export  failed!!");
        }
        // A short or foreign file under the temporary name must not pass for the backup: undo
        // would import it and report success.
        if (!written) {
            ::DeleteFileW(temp.c_str());
            WriteLog(L"ZipAdd failed!!");
            return false;
        }
        const std::wstring entry = FormatString(L"%.8d.%s", exportCount + 1, kBackupEntryExt);
        op->strings.push_back(entry);
        WriteLog(L"Attempting TO ZIP Exported File : " + entry);
        if (!FileExists(temp) || m_zipWriter.AddFile(entry, temp) != 0) {
            WriteLog(L"ZipAdd failed!!");
            return false;
        }
        WriteLog(L"ZIP File OK!");
        ::DeleteFileW(temp.c_str());
        operations.push_back(std::move(op));
        m_bUnsaved = true;
        WriteLog(L"Temp File Deleted, operation added");
        ++exportCount;
    }
    m_time = NowSeconds();
    WriteLog(L"Export Reg Files And Add Operation Success!!");
    return true;
}

// ---- Record file ----

bool CBackup::Serialize(bool store) { return store ? StoreRecordFile() : LoadRecordFile(); }

bool CBackup::StoreRecordFile() {
    WriteLog(L"Attempting to save partial backup");
    if (m_strFolder.empty() && m_strRecordPath.empty()) {
        WriteLog(L"No partial backup folder: record not saved");
        return false;
    }
    StrLatestRestorePoint = LocalDateText(NowSeconds()) + GetLangString(L"IDS_STR_PARTIAL_BACKUP", L"RESOURCESTRING");
    if (m_strArchivePath.empty()) m_strArchivePath = GetNextBaseName() + L"." + kBackupArchiveExt;
    if (m_strRecordPath.empty()) m_strRecordPath = ReplaceExtension(m_strArchivePath, kBackupRecordExt);
    WriteLog(L"Archiveing partial backup started");
    ArchiveWriter ar;
    ar.WriteString(m_strDescription);
    ar.WriteInt(static_cast<int32_t>(operations.size()));
    ar.WriteInt(reserved);
    ar.WriteInt(exportCount);
    ar.WriteTime(m_time);
    for (const auto& op : operations) {
        ar.WriteInt(op->type);
        ar.WriteInt(static_cast<int32_t>(op->strings.size()));
        for (const auto& s : op->strings) ar.WriteString(s);
        ar.WriteInt(static_cast<int32_t>(op->ints.size()));
        for (int32_t v : op->ints) ar.WriteInt(v);
        ar.WriteInt(static_cast<int32_t>(op->data.size()));
        if (op->data.empty())
            ar.WriteInt(0);
        else
            ar.WriteBytes(op->data.data(), op->data.size());
        ar.WriteInt(op->view64 ? 1 : 0);
    }
    if (!ar.SaveToFile(m_strRecordPath)) {
        WriteLog(L"Failed to save partial backup : " + m_strRecordPath);
        return false;
    }
    m_bUnsaved = false;
    WriteLog(L"Archiveing partial backup Done!");
    return true;
}

bool CBackup::LoadRecordFile() {
    if (m_strRecordPath.empty()) return false;
    ArchiveReader ar;
    if (!ar.LoadFromFile(m_strRecordPath)) return false;
    std::wstring description;
    int32_t count = 0, reservedRead = 0, exports = 0;
    int64_t time = 0;
    if (!ar.ReadString(description) || !ar.ReadInt(count) || !ar.ReadInt(reservedRead) || !ar.ReadInt(exports) ||
        !ar.ReadTime(time))
        return false;
    if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / kMinRecordBytes || exports < 0) return false;

    std::vector<std::unique_ptr<COperation>> read;
    for (int32_t n = 0; n < count; ++n) {
        auto op = std::make_unique<COperation>();
        int32_t stringCount = 0, intCount = 0, dataLength = 0, zero = 0, view = 0;
        // Only the record the program writes for an exported file: two strings (the marker and
        // an entry name of its own form), one integer, no bytes.
        if (!ar.ReadInt(op->type) || op->type != kOpDeleteKeyExported) return false;
        if (!ar.ReadInt(stringCount) || stringCount != 2) return false;
        for (int32_t i = 0; i < stringCount; ++i) {
            std::wstring s;
            if (ar.Remaining() < kMinStringBytes || !ar.ReadString(s)) return false;
            op->strings.push_back(std::move(s));
        }
        if (op->strings[0] != kExportedFileMarker || !IsBackupEntryName(op->strings[1])) return false;
        if (!ar.ReadInt(intCount) || intCount != 1) return false;
        int32_t value = 0;
        if (!ar.ReadInt(value)) return false;
        op->ints.push_back(value);
        if (!ar.ReadInt(dataLength) || dataLength != 0 || !ar.ReadInt(zero) || zero != 0) return false;
        if (!ar.ReadInt(view)) return false;
        op->view64 = view != 0;
        read.push_back(std::move(op));
    }
    if (!ar.AtEnd()) return false;

    m_strDescription = std::move(description);
    reserved = reservedRead;
    exportCount = exports;
    m_time = time;
    for (auto& op : read) operations.push_back(std::move(op));
    return true;
}

// ---- Session life and factories ----

void BeginBackupSession(BackupHolder* holder) {
    if (!holder) return;
    WriteLog(L"Initializing Backup");
    // A session still open belongs to a run that never ended; finish it so its record is kept.
    if (holder->m_pBackup) EndBackupSession(holder);
    auto session = std::make_unique<CBackup>(GetLangString(L"AFX_IDS_APP_TITLE", L"RESOURCESTRING"));
    session->CreateExportBuffers();
    holder->m_pBackup = session.release();  // owned through the holder until EndBackupSession
}

void EndBackupSession(BackupHolder* holder) {
    if (!holder || !holder->m_pBackup) return;
    std::unique_ptr<CBackup> session(holder->m_pBackup);
    holder->m_pBackup = nullptr;
    if (session->collectsExports) {
        session->ExportRegFilesAndAddOperation();
        session->FreeExportBuffers();
        WriteLog(L"Free Mem Allocated For Export !!");
    }
    session.reset();
    WriteLog(L"Delete Backup Initialized Done");
}

namespace {

bool RunInSession(BackupHolder* holder, std::unique_ptr<COperation> op) {
    if (!holder || !holder->m_pBackup) {
        WriteLog(L"No backup session: repair step refused");
        return false;
    }
    return holder->m_pBackup->AddOperation(std::move(op));
}

}  // namespace

bool AddDeleteKeyOperation(BackupHolder* holder, int root, const std::wstring& key, bool exportedFlag, bool view64) {
    auto op = std::make_unique<COperation>();
    op->type = exportedFlag ? kOpDeleteKeyExported : kOpDeleteKey;
    op->strings = {key};
    op->ints = {root};
    op->view64 = view64;
    return RunInSession(holder, std::move(op));
}

bool AddDeleteValueOperation(BackupHolder* holder, int root, const std::wstring& key, const std::wstring& valueName,
                             bool view64) {
    auto op = std::make_unique<COperation>();
    op->type = kOpDeleteValue;
    op->strings = {key, valueName};
    op->ints = {root};
    op->view64 = view64;
    return RunInSession(holder, std::move(op));
}

bool AddSetValueOperation(BackupHolder* holder, int root, const std::wstring& key, const std::wstring& valueName,
                          const std::wstring& data, bool view64) {
    auto op = std::make_unique<COperation>();
    op->type = kOpSetValue;
    op->strings = {key, valueName, data};
    op->ints = {kValueKindString, root};
    op->view64 = view64;
    return RunInSession(holder, std::move(op));
}
