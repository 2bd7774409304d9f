// The system answers the add-problem gate depends on that a test cannot arrange under Wine
// (being an administrator, Windows Resource Protection). Set to the real calls by default.
#pragma once

#include <windows.h>

#include <string>

struct ScanSystemCalls {
    bool (*IsUserAdmin)();
    // True when Windows protects root\path (opened with access) from change.
    bool (*IsSfcProtectedKey)(HKEY root, const std::wstring& path, REGSAM access);
};

// The calls in use; a test may replace members and must restore them (ScopedScanSystemCalls).
ScanSystemCalls& GetScanSystemCalls();
// The real calls.
ScanSystemCalls RealScanSystemCalls();

// Replaces the calls for its lifetime and puts the previous ones back.
class ScopedScanSystemCalls {
public:
    explicit ScopedScanSystemCalls(const ScanSystemCalls& calls) : m_saved(GetScanSystemCalls()) {
        GetScanSystemCalls() = calls;
    }
    ~ScopedScanSystemCalls() { GetScanSystemCalls() = m_saved; }
    ScopedScanSystemCalls(const ScopedScanSystemCalls&) = delete;
    ScopedScanSystemCalls& operator=(const ScopedScanSystemCalls&) = delete;

private:
    ScanSystemCalls m_saved;
};
