// The ActiveX/COM category (bit 0x1): class, application, type-library and interface
// registrations under HKEY_CLASSES_ROOT that point at something gone or were left empty.
#pragma once

#include <string>

#include "scan/Category.h"
#include "scan/categories/CategoryClassesPass.h"

class CActiveX : public CCategory {
public:
    CActiveX() = default;
    ~CActiveX() override = default;

    // Scan64 on 64-bit Windows, otherwise the single walk in the process's own view.
    int Scan() override;
    int GetItemCount() override { return 1; }

    // The 64-bit view; then, unless stopped, Scan32, and the sort of both.
    int Scan64();
    // The 32-bit view, entries with the 32-bit flag; no sort.
    int Scan32();

private:
    // The four sections of one walk; kScanStopped as soon as a section stops.
    int RunSections(const ClassesPass& pass);
    int ScanClasses(const ClassesPass& pass);
    void CheckClassAppId(const ClassesPass& pass, const std::wstring& classId);
    void CheckClassProgId(const ClassesPass& pass, const std::wstring& classId);
    void CheckClassTypeLib(const ClassesPass& pass, const std::wstring& classId);
    void CheckClassIcon(const ClassesPass& pass, const std::wstring& classId);
    void CheckClassHandlers(const ClassesPass& pass, const std::wstring& classId);
    void CheckClassToolboxBitmap(const ClassesPass& pass, const std::wstring& classId);
    int ScanAppIds(const ClassesPass& pass);
    int ScanTypeLibs(const ClassesPass& pass);
    int ScanTypeLibFiles(const ClassesPass& pass, const std::wstring& libId, const std::wstring& version,
                         const std::vector<std::wstring>& locales, const wchar_t* platform);
    void CheckTypeLibHelpDir(const ClassesPass& pass, const std::wstring& libId, const std::wstring& version);
    int ScanInterfaces(const ClassesPass& pass);

    // An empty-key entry (type 1) for CLSID\<class>\<sub>; only while empty keys are not skipped.
    void ReportEmptyClassKey(const ClassesPass& pass, const std::wstring& classId, const std::wstring& sub,
                             const std::wstring& text, const std::wstring& descOrId);
};

// True when the text is not empty and begins with "{" or ends with "}".
bool IsGuidString(std::wstring text);
