// Help files: entries of the machine's Help and HTML Help lists whose file is gone
// (entry types 24 and 25).
#pragma once

#include <string>

#include "scan/Category.h"

extern const std::wstring HelpFilesKeyPath;      // "SOFTWARE\Microsoft\Windows\Help"
extern const std::wstring HtmlHelpFilesKeyPath;  // "SOFTWARE\Microsoft\Windows\HTML Help"
constexpr int kProblemTypeHelpFile = 24;
constexpr int kProblemTypeHtmlHelpFile = 25;

class CHelpFiles : public CCategory {
public:
    CHelpFiles();
    ~CHelpFiles() override;

    // Under WOW64 both lists in the 64-bit view, then both in the 32-bit view; otherwise
    // both once in the process's own view.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // Every value of one list in one view; 1 finished, 2 stopped.
    static int CheckHelpFileValues64(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                     const std::wstring& progressPrefix, const std::wstring& detailPrefix);
    static int CheckHelpFileValues32(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                     const std::wstring& progressPrefix, const std::wstring& detailPrefix);
    static int CheckHelpFileValues(CCategory* pCategory, const std::wstring& keyPath, int nEntryType,
                                   const std::wstring& progressPrefix, const std::wstring& detailPrefix);
};

