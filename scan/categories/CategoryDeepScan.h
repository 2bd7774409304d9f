// The two deep scans: walks of whole registry trees for text values naming files that are
// gone: HKEY_LOCAL_MACHINE\SOFTWARE (type 42, both views on 64-bit Windows) and the whole of
// HKEY_CURRENT_USER (type 43). A fixed skip list keeps the walks out of subtrees another
// category examines or that only the system may touch.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "scan/Category.h"

// Lower-case key-path fragments; a subkey whose lower-cased path holds one is not entered.
extern const wchar_t* const DeepScanSkipList[];
extern const size_t DeepScanSkipListCount;  // 336
// True when the lower-cased path holds an entry of DeepScanSkipList.
bool IsDeepScanSkipped(const std::wstring& lowerPath);

class CDeepScan : public CCategory {
public:
    ~CDeepScan() override;

    // Under WOW64, outside HKEY_CURRENT_USER, ScanBothViews; otherwise one walk in the
    // process's own view. 1 finished, 2 stopped.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // Whether a value's text can name a file (a value name never does).
    virtual bool IsPathLike(const std::wstring& text, bool bValueName);
    // Walks root\path and everything below it in the process's own view; 2 when stopped.
    virtual int ScanKey(HKEY root, const std::wstring& path, std::wstring rootName);
    // The same walk in one view (true: 64-bit) at every level.
    virtual int ScanKeyInView(HKEY root, const std::wstring& path, std::wstring rootName, bool b64BitView);
    // The 64-bit walk and then, outside HKEY_CURRENT_USER, the 32-bit walk.
    virtual int ScanBothViews();
    virtual bool IsAllUsers() = 0;

    HKEY m_hRoot;
    std::wstring m_strStartPath;  // lower-cased at the start of every scan
    std::wstring m_strRootName;
    int m_nEntryType;
    bool m_bStopped = false;  // latched at the first stop seen, so every level returns

protected:
    CDeepScan(HKEY root, std::wstring startPath, std::wstring rootName, int nEntryType);

    // The single walk of Scan in the process's own view.
    int ScanOnce();
    // One level of the walk: bInView picks ScanKeyInView for the children, view the view
    // bit of every access mask (0 in the own view).
    int WalkKey(HKEY root, const std::wstring& path, const std::wstring& rootName, bool bInView, bool b64BitView);
    // The stop test of every step; sets the latch.
    bool StopSeen();
    // Which value types are examined: REG_SZ and REG_EXPAND_SZ, and REG_BINARY under
    // HKEY_CURRENT_USER.
    virtual bool IsExaminedType(HKEY root, DWORD type) const;
    // The text as the file test sees it.
    virtual std::wstring PrepareValueText(const std::wstring& path, std::wstring text);
};

class CDeepScanLM : public CDeepScan {
public:
    CDeepScanLM();
    bool IsAllUsers() override { return false; }
};

// The walk over every user's hive below HKEY_USERS. No scan runs it; it stays a member of
// the per-user scan so the engine's context reaches it.
class CDeepScanAU : public CDeepScan {
public:
    CDeepScanAU();
    ~CDeepScanAU() override;

    int Scan() override;
    int ScanKey(HKEY root, const std::wstring& path, std::wstring rootName) override;
    bool IsAllUsers() override { return true; }

    // Texts of 10 characters or more lower-cased, with "%userprofile%" replaced by the
    // current profile's folder when the map knows it.
    std::wstring ExpandUserProfile(const std::wstring& text) const;

    // Security identifier <-> profile folder, both lower-cased. Not filled: nothing reads
    // the results of this walk.
    std::map<std::wstring, std::wstring> m_mapProfiles;
    std::wstring m_strCurrentSid;

protected:
    bool IsExaminedType(HKEY root, DWORD type) const override;
    std::wstring PrepareValueText(const std::wstring& path, std::wstring text) override;
};

class CDeepScanCU : public CDeepScan {
public:
    CDeepScanCU();
    ~CDeepScanCU() override;

    int Scan() override;
    bool IsAllUsers() override { return false; }
    // Passes the context on to the all-users member as well.
    void BindContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder) override;

    CDeepScanAU m_AllUsers;
};

