// One factory per category bit. Each category's source file in scan/categories/ defines its
// factory; the engine creates categories only through these, by bit (scan/ScanManager.h),
// so adding a category needs no change in the engine. A bit whose factory is not linked
// into the program creates nothing.
#pragma once

#include <memory>

class CCategory;

std::unique_ptr<CCategory> CreateActiveXCategory();       // 0x1    CActiveX
std::unique_ptr<CCategory> CreateAppPathsCategory();      // 0x2    CAppPaths
std::unique_ptr<CCategory> CreateFileTypesCategory();     // 0x4    CFileTypes
std::unique_ptr<CCategory> CreateFontsCategory();         // 0x8    CFonts
std::unique_ptr<CCategory> CreateHelpFilesCategory();     // 0x10   CHelpFiles
std::unique_ptr<CCategory> CreateHistoryListsCategory();  // 0x20   CHistoryLists
std::unique_ptr<CCategory> CreateSharedFilesCategory();   // 0x40   CSharedFiles
std::unique_ptr<CCategory> CreateShortcutsCategory();     // 0x80   CShortcuts
std::unique_ptr<CCategory> CreateSoftwareCategory();      // 0x100  CSoftware
std::unique_ptr<CCategory> CreateSoundsCategory();        // 0x200  CSounds
std::unique_ptr<CCategory> CreateStartMenuCategory();     // 0x400  CStartMenu
std::unique_ptr<CCategory> CreateStartupCategory();       // 0x800  CStartup
std::unique_ptr<CCategory> CreateDeepScanLMCategory();    // 0x1000 CDeepScanLM
std::unique_ptr<CCategory> CreateDeepScanCUCategory();    // 0x2000 CDeepScanCU
