// The history-lists category (bit 0x20): the user's recent-file lists, the shell's
// per-extension list and the start menu's usage records, all below HKEY_CURRENT_USER.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scan/Category.h"

// Below HKEY_CURRENT_USER.
constexpr const wchar_t* kFileExtsKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr const wchar_t* kOpenSaveMruKeyPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU";
constexpr const wchar_t* kUserAssistSettingsKeyPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\Settings";
constexpr const wchar_t* kUserAssistKeyPath1 =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\{5E6AB780-7743-11CF-A12B-00AA004AE837}\\Count";
constexpr const wchar_t* kUserAssistKeyPath2 =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\{75048700-EF1F-11D0-9888-006097DEACF9}\\Count";
// Below HKEY_LOCAL_MACHINE ("Common Programs") and HKEY_CURRENT_USER ("Programs").
constexpr const wchar_t* kShellFoldersKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The two Programs folders from the shell's folder list, each with a trailing backslash when
// not empty. A value that cannot be read leaves its folder as it was.
void ReadProgramsFolders(std::wstring& commonPrograms, std::wstring& programs);
// folder + relative, or an empty text when the folder is unknown: a relative path on its
// own would be tested against the current folder, which says nothing about the start menu.
std::wstring ProgramsPath(const std::wstring& folder, const std::wstring& relative);

// The reader of the shell's usage records.
class CUserAssSpy {
public:
    virtual ~CUserAssSpy() = default;
    bool m_bDecode = true;  // value names are stored ROT13-encoded
    std::vector<ValuePair> m_arrFirst;
    std::vector<ValuePair> m_arrSecond;
};

class CHistoryLists : public CCategory {
public:
    CHistoryLists();
    ~CHistoryLists() override = default;

    int Scan() override;
    int GetItemCount() override { return 1; }

    // The type description of an extension (with its dot): "<description> (*<ext>)", or
    // "<EXT> file (*<ext>)" when it has no file type.
    std::wstring GetFileTypeDescription(const std::wstring& ext) const;
    // One recent-file list; 1, or 2 when stopped.
    int CheckMruList(CCategory* pCategory, const std::wstring& keyPath, int nEntryType, const std::wstring& label,
                     bool bFolders);
    void GetProgramsFolders();
    int ScanUserAssist();
    void CheckUserAssistEntries(CCategory* pCategory, const std::vector<ValuePair>& entries,
                                const std::wstring& keyPath);
    void ReadUserAssistEntries(const std::wstring& prefix, std::vector<ValuePair>& first,
                               std::vector<ValuePair>& second);
    void ReadCountKey(const std::wstring& keyPath, CUserAssSpy& spy, std::vector<ValuePair>& out);

    std::wstring m_strCommonPrograms;
    std::wstring m_strPrograms;

private:
    int ScanFileExts();
    int ScanOpenSaveMru();

    REGSAM m_view;  // KEY_WOW64_32KEY on 64-bit Windows: the user's lists are read through it
};

// ROT13 on a-z and A-Z; every other character stays.
void Rot13(std::wstring& text);
