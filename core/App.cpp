#include "core/App.h"

#include <shlobj.h>

#include "core/AppSettings.h"
#include "core/RegistryKey.h"
#include "core/SysHelpers.h"
#include "core/UserLists.h"
#include "framework/Strings.h"

namespace {

std::wstring ProfileKeyPath(const std::wstring& section) { return GetProductSubKeyPath(section); }

CLanguageTable::SupportNumbers AppSupportNumbers() {
    CKUVApp& app = GetApp();
    CLanguageTable::SupportNumbers n;
    n.languageId = app.m_nLanguageId;
    n.telNo = app.GetTelNo();
    n.telNoSpain = app.GetTelNoSpain();
    return n;
}

}  // namespace

CKUVApp& GetApp() {
    static CKUVApp app;
    return app;
}

CKUVApp& theApp = GetApp();

CriticalSection& ScanProgressLock = *new CriticalSection();

CKUVApp::CKUVApp() { m_LanguageTable.SetSupportNumberSource(&AppSupportNumbers); }

CKUVApp::~CKUVApp() = default;

void CKUVApp::PrepareLanguage() {
    std::wstring fonts;
    if (GetSpecialFolderPath(fonts, CSIDL_FONTS)) {
        JoinPath(fonts, L"segoeui.ttf");
        m_bSegoeUiInstalled = FileExists(fonts);
    }
    m_strLanguageFile = GetLanguageFilePath();
    m_LanguageTable.SetFile(true, m_strLanguageFile);
}

UINT CKUVApp::GetProfileInt(const std::wstring& section, const std::wstring& entry, int defaultValue) const {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(KEY_READ);
    if (!key.Open(HKEY_CURRENT_USER, ProfileKeyPath(section), false)) return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    if (!key.ReadDword(entry, &value)) return static_cast<UINT>(defaultValue);
    return value;
}

bool CKUVApp::WriteProfileInt(const std::wstring& section, const std::wstring& entry, int value) const {
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(KEY_WRITE);
    if (!key.Open(HKEY_CURRENT_USER, ProfileKeyPath(section), true)) return false;
    DWORD v = static_cast<DWORD>(value);
    return key.WriteDword(entry, &v);
}

void CKUVApp::LoadListFile(const wchar_t* fileName, std::vector<std::wstring>& list, bool keepWhenMissing,
                           bool& asidePending) {
    try {
        ScopedLock lock(m_ListLock);
        if (!keepWhenMissing) list.clear();
        const std::wstring path = GetUserDataFilePath(fileName);
        if (path.empty()) return;
        std::vector<std::wstring> entries;
        switch (ReadListFile(path, entries)) {
        case ListFileStatus::Missing:
            asidePending = false;
            return;
        case ListFileStatus::Ok:
            asidePending = false;
            list.swap(entries);
            return;
        case ListFileStatus::Damaged:
            // Keep what could be read and the file itself, so that the next save of the
            // list cannot destroy entries a damaged file may still hold.
            list.swap(entries);
            asidePending = !SetDamagedFileAside(path);
            return;
        }
    } catch (...) {
        // Out of memory while reading: the list keeps what it had.
    }
}

void CKUVApp::SaveListFile(const wchar_t* fileName, const std::vector<std::wstring>& list, bool& asidePending) {
    try {
        ScopedLock lock(m_ListLock);
        const std::wstring path = GetUserDataFilePath(fileName);
        if (path.empty()) return;
        if (asidePending) {
            // The file we could not read must not be replaced before it is kept aside.
            if (FileExists(path) && !SetDamagedFileAside(path)) return;
            asidePending = false;
        }
        WriteListFile(path, list);
    } catch (...) {
        // A list that cannot be written stays in memory; the old file stays as it was.
    }
}

void CKUVApp::LoadExcludeList() {
    LoadListFile(kExcludeListFileName, m_arrExcludeList, true, m_bExcludeListAsidePending);
}
void CKUVApp::LoadTempHLList() { LoadListFile(kTempHLListFileName, m_arrTempHLList, false, m_bTempHLListAsidePending); }
void CKUVApp::SaveExcludeList() { SaveListFile(kExcludeListFileName, m_arrExcludeList, m_bExcludeListAsidePending); }
void CKUVApp::SaveTempHLList() { SaveListFile(kTempHLListFileName, m_arrTempHLList, m_bTempHLListAsidePending); }

void CKUVApp::AddToExcludeList(const std::wstring& keyPath) {
    ScopedLock lock(m_ListLock);
    for (const auto& entry : m_arrExcludeList)
        if (EqualsNoCase(entry, keyPath)) return;
    m_arrExcludeList.push_back(keyPath);
}

void CKUVApp::SetSupportNumbers(const std::wstring& telNo, const std::wstring& telNoSpain) {
    ScopedLock lock(m_TelNoLock);
    m_strTelNo = telNo;
    m_strTelNoSpain = telNoSpain;
}

std::wstring CKUVApp::GetTelNo() const {
    ScopedLock lock(m_TelNoLock);
    return m_strTelNo;
}

std::wstring CKUVApp::GetTelNoSpain() const {
    ScopedLock lock(m_TelNoLock);
    return m_strTelNoSpain;
}

HFONT CKUVApp::GetAppFont(int number) const {
    const UniqueFont* fonts[kAppFontCount] = {&m_AppFont1,  &m_AppFont2,  &m_AppFont3,  &m_AppFont4,  &m_AppFont5,
                                              &m_AppFont6,  &m_AppFont7,  &m_AppFont8,  &m_AppFont9,  &m_AppFont10,
                                              &m_AppFont11, &m_AppFont12, &m_AppFont13, &m_AppFont14, &m_AppFont15};
    if (number < 1 || number > kAppFontCount) return nullptr;
    return fonts[number - 1]->Get();
}
