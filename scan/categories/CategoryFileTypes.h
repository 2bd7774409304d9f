// The file-types category (bit 0x4): every sub-key of HKEY_CLASSES_ROOT as an extension
// (".x") or a ProgID, with the ProgID, class, verbs, icon and context-menu handlers it
// refers to.
#pragma once

#include <string>

#include "scan/Category.h"
#include "scan/categories/CategoryClassesPass.h"

class CFileTypes : public CCategory {
public:
    CFileTypes() = default;
    ~CFileTypes() override = default;

    // Scan64 on 64-bit Windows, otherwise the single walk in the process's own view.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // The 32-bit walk (entries with the 32-bit flag), without the sort.
    virtual int Scan32();
    // The 64-bit walk, then Scan32, then the sort of both.
    virtual int Scan64();

private:
    // One walk; the single walk and Scan64 sort at the end, Scan32 does not.
    int RunPass(const ClassesPass& pass);
    // False when the extension key was found empty: the name's further checks are skipped.
    bool CheckExtension(const ClassesPass& pass, const std::wstring& name);
    void CheckProgId(const ClassesPass& pass, const std::wstring& name);
    void CheckClsidSubKey(const ClassesPass& pass, const std::wstring& name);
    void CheckShell(const ClassesPass& pass, const std::wstring& name, bool bExtension);
    void CheckHandlers(const ClassesPass& pass, const std::wstring& name);
};

// One verb of one name: entry types 21 and 22. commandKey is name\shell\verb\command below
// HKEY_CLASSES_ROOT.
void CheckShellVerbs(CCategory* pCategory, const ClassesPass& pass, const std::wstring& commandKey,
                     const std::wstring& name, const std::wstring& verb);
// The DefaultIcon of one name: entry types 17 and 18.
void CheckDefaultIcon(CCategory* pCategory, const ClassesPass& pass, const std::wstring& name);
// True when HKEY_CLASSES_ROOT\commandKey has a non-empty "DelegateExecute" text (a verb the
// shell runs through a COM object, so an empty command is no fault).
bool HasDelegateExecute(const std::wstring& commandKey, bool b64BitView);
// A text of the one character; NUL gives an empty text.
std::wstring CharToString(wchar_t c);
