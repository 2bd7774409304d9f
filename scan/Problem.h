// One finding of a scan: what is wrong (entry type), where (key, value), the details shown
// to the user and whether the user keeps it selected for repair.
#pragma once

#include <string>
#include <vector>

#include "core/CategoryTexts.h"  // kProblemTypeCount
#include "framework/Archive.h"

struct BackupHolder;  // scan/ScanManager.h

// Entry types 0 to 43; the ones with rules of their own elsewhere are named here.
constexpr int kProblemTypeEmptyKey = 1;
constexpr int kProblemTypeAppPathCommand = 13;
constexpr int kProblemTypeVerbCommand = 21;
constexpr int kProblemTypeHistoryFirst = 26;  // 26 to 32: history-list types
constexpr int kProblemTypeHistoryLast = 32;
constexpr int kProblemTypeSharedFile = 33;
constexpr int kProblemTypeShortcut = 34;
constexpr int kProblemTypeSoftwareIncomplete = 35;
constexpr int kProblemTypeSoftwareUninstall = 36;
constexpr int kProblemTypeStartMenuShortcut = 40;
constexpr int kProblemTypeDeepScanLM = 42;
constexpr int kProblemTypeDeepScanCU = 43;

inline bool IsHistoryProblemType(int type) {
    return type >= kProblemTypeHistoryFirst && type <= kProblemTypeHistoryLast;
}

class CProblem {
public:
    CProblem() = default;

    // Detail index, or an empty text when the index is negative or beyond the details.
    std::wstring GetDetail(int index) const;

    int m_nEntryType = 0;
    std::wstring m_strKey;        // root name + "\" + path; a file path for type 34
    std::wstring m_strValueName;  // empty: the key itself or its default value
    std::wstring m_strValueData;
    std::wstring m_strAltKey;
    std::vector<std::wstring> m_arrDetails;  // detail 0 is the display and sort text
    int m_bChecked = 1;
    int m_b32Bit = 0;                         // found through the 32-bit view
    BackupHolder* m_pBackupHolder = nullptr;  // not stored in the results file
    int m_nStatus = 0;                        // not stored in the results file
};

// The stored layout of one record (the results file holds these): type, checked, key,
// value name, value data, alternate key, 32-bit flag, detail count, details.
void SerializeProblem(ArchiveWriter& ar, const CProblem& problem);
// Reads one record. False on a short or damaged record; the problem is then left as it was.
bool SerializeProblem(ArchiveReader& ar, CProblem& problem);

// The problem's description and detail lines from the language's format of its entry type,
// filled through the safe formatter; empty for a null problem or a type outside 0 to 43.
std::wstring GetProblemDescriptionText(const CProblem* problem);
std::wstring GetProblemDetailText(const CProblem* problem);
