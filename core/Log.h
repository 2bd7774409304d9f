// The program log: one UTF-16LE file (no byte-order mark) per process in the per-user data
// folder, named after the date of the process's first line, lines numbered from 1.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/Lock.h"

// How many of the newest log files survive the pruning before a process opens its log.
constexpr size_t kLogFilesKept = 5;

// Appends one numbered line to the process's log; thread-safe, never fails towards the
// caller. The first call prunes old logs and opens the day's file.
void WriteLog(std::wstring text);

// "<folder>\log_MM-DD-YYYY.log" for the given local date.
std::wstring BuildLogFileName(const std::wstring& folder, const SYSTEMTIME& localTime);

class LogFile {
public:
    LogFile();
    // Closes the file (writing the closing line).
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens (creating, never truncating) and moves to the end; a path that is not absolute
    // is taken relative to the program's folder. IsOpen tells the outcome.
    void Open(const std::wstring& path);
    // Writes "%d   %s\r\n" with the running line number; an empty text writes nothing and
    // uses no number; nothing when the file is not open.
    void WriteLine(std::wstring text);
    // Writes "Closing Log" and two empty lines, closes the file.
    void Close();

    bool IsOpen() const { return m_bOpen; }
    const std::wstring& GetFileName() const { return m_strFileName; }
    int GetLineNumber() const { return m_nLineNumber; }
    void SetLineNumber(int n) { m_nLineNumber = n; }

private:
    int m_nLineNumber = 1;
    UniqueHandle m_file;
    bool m_bOpen = false;
    std::wstring m_strFileName;
    CriticalSection m_lock;  // serialises the lines
};

// Prunes the log files of the data folder to the newest kLogFilesKept.
class CKeepNumberofLogsLimited {
public:
    struct ScanResultFile {
        std::wstring fileName;  // without the folder
        int64_t time = 0;       // last-write time (FILETIME as 64 bits)
    };

    // Lists "*.log" of the data folder; with fewer than kLogFilesKept found returns true and
    // deletes nothing; otherwise deletes all but the newest kLogFilesKept, returns false.
    bool DeleteOldLogs();
    // Same rule in the given folder.
    bool DeleteOldLogsIn(const std::wstring& folder);
    // Newest first.
    void SortByTime();

    std::vector<ScanResultFile> m_arrFiles;
};
