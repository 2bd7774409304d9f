#include "core/Log.h"

#include <algorithm>
#include <cstdlib>

#include "core/SysHelpers.h"
#include "framework/Strings.h"

namespace {

// How long the close at process exit waits for a line that another thread is writing.
constexpr DWORD kExitLockWaitMs = 500;

struct LogWriter {
    CriticalSection lock;  // serialises whole WriteLog calls
    LogFile file;
    bool fileChosen = false;
};

void CloseLogAtExit();

// Created by the first caller even when several threads call at once (the compiler guards
// the static), and never destroyed: a line written during the exit of another static must
// find a closed file, not a destroyed object.
LogWriter& Writer() {
    static LogWriter* writer = [] {
        auto* w = new LogWriter;
        atexit(CloseLogAtExit);
        return w;
    }();
    return *writer;
}

void CloseLogAtExit() {
    LogWriter& w = Writer();
    // A thread still writing when the process ends may never release the lock; then the
    // closing line is left out rather than the exit hanging.
    DWORD waited = 0;
    while (!w.lock.TryLock()) {
        if (waited >= kExitLockWaitMs) return;
        Sleep(1);
        ++waited;
    }
    try {
        w.file.Close();
    } catch (...) {
    }
    w.lock.Unlock();
}

bool EndsWithLogExtension(const wchar_t* name) {
    return EndsWithNoCase(name, L".log");
}

}  // namespace

std::wstring BuildLogFileName(const std::wstring& folder, const SYSTEMTIME& localTime) {
    return FormatString(L"%s\\log_%02i-%02i-%02i.log", folder.c_str(), static_cast<int>(localTime.wMonth),
                        static_cast<int>(localTime.wDay), static_cast<int>(localTime.wYear));
}

void WriteLog(std::wstring text) {
    LogWriter& w = Writer();
    ScopedLock hold(w.lock);
    try {
        if (!w.fileChosen) {
            CKeepNumberofLogsLimited pruning;
            pruning.DeleteOldLogs();
            SYSTEMTIME now{};
            GetLocalTime(&now);
            std::wstring folder;
            // Without a data folder there is no log; the lines of this process are dropped.
            if (GetUserDataFolder(folder)) {
                std::wstring name = BuildLogFileName(folder, now);
                if (name != w.file.GetFileName()) {
                    w.file.Close();
                    w.file.SetLineNumber(1);
                    w.file.Open(name);
                }
            }
            w.fileChosen = true;
        }
        w.file.WriteLine(std::move(text));
    } catch (...) {
        // The log never fails towards its caller.
    }
}

// ---- LogFile

LogFile::LogFile() = default;

LogFile::~LogFile() {
    try {
        Close();
    } catch (...) {
    }
}

void LogFile::Open(const std::wstring& path) {
    ScopedLock hold(m_lock);
    m_strFileName = path;
    m_file.Reset();
    m_bOpen = false;

    std::wstring finalPath = path;
    const bool network = path.compare(0, 2, L"\\\\") == 0;
    if (path.size() > 3 && path[1] != L':' && !network) {
        wchar_t exe[MAX_PATH + 1] = {};
        DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring exePath(exe, n < MAX_PATH ? n : MAX_PATH);
        size_t slash = exePath.rfind(L'\\');
        if (slash != std::wstring::npos) finalPath = exePath.substr(0, slash + 1) + path;
    }
    if (!network && GetFileAttributesW(finalPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        size_t slash = finalPath.rfind(L'\\');
        if (slash != std::wstring::npos && slash > 0) CreateDirectoryPath(finalPath.substr(0, slash));
    }
    // Append-only access: every write lands at the current end of the file, so two
    // processes logging into the same day's file never overwrite each other's lines.
    m_file.Reset(CreateFileW(finalPath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    m_bOpen = m_file.Valid();
}

void LogFile::WriteLine(std::wstring text) {
    ScopedLock hold(m_lock);
    if (!m_bOpen || text.empty()) return;
    std::wstring line = FormatString(L"%d   %s\r\n", m_nLineNumber, text.c_str());
    ++m_nLineNumber;
    // One write per line, so a line is never split by another writer.
    const DWORD bytes = static_cast<DWORD>(line.size() * sizeof(wchar_t));
    DWORD written = 0;
    WriteFile(m_file.Get(), line.data(), bytes, &written, nullptr);
}

void LogFile::Close() {
    ScopedLock hold(m_lock);
    if (!m_bOpen) return;
    WriteLine(L"Closing Log\r\n\r\n");
    m_file.Reset();
    m_bOpen = false;
}

// ---- pruning

bool CKeepNumberofLogsLimited::DeleteOldLogs() {
    m_arrFiles.clear();
    std::wstring folder;
    // No data folder, no pruning: a folder-less pattern would reach into the current folder.
    if (!GetUserDataFolder(folder)) return true;
    return DeleteOldLogsIn(folder);
}

bool CKeepNumberofLogsLimited::DeleteOldLogsIn(const std::wstring& folder) {
    m_arrFiles.clear();
    if (folder.empty()) return true;
    WIN32_FIND_DATAW data{};
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*.log").c_str(), &data));
    if (find) {
        do {
            if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
            if (data.dwFileAttributes &
                (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // The pattern also matches by the short 8.3 name ("report.logs" is REPORT~1.LOG):
            // only names that really end in ".log" are logs.
            if (!EndsWithLogExtension(data.cFileName)) continue;
            ScanResultFile entry;
            entry.fileName = data.cFileName;
            entry.time = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                              data.ftLastWriteTime.dwLowDateTime);
            m_arrFiles.push_back(std::move(entry));
        } while (FindNextFileW(find.Get(), &data));
    }
    if (m_arrFiles.size() < kLogFilesKept) return true;
    SortByTime();
    for (size_t i = m_arrFiles.size(); i-- > kLogFilesKept;)
        DeleteFileW((folder + L"\\" + m_arrFiles[i].fileName).c_str());
    return false;
}

void CKeepNumberofLogsLimited::SortByTime() {
    std::stable_sort(m_arrFiles.begin(), m_arrFiles.end(),
                     [](const ScanResultFile& a, const ScanResultFile& b) { return a.time > b.time; });
}
