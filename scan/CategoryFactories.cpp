// The program's own engine: the one place that names every category, so that only a
// program which builds this engine links all fourteen of them.
#include "scan/Categories.h"
#include "scan/ScanManager.h"

const CategoryFactoryTable& DefaultCategoryFactories() {
    static const CategoryFactoryTable table = [] {
        CategoryFactoryTable t;
        t.Set(CategoryBit::ActiveX, &CreateActiveXCategory)
            .Set(CategoryBit::AppPaths, &CreateAppPathsCategory)
            .Set(CategoryBit::FileTypes, &CreateFileTypesCategory)
            .Set(CategoryBit::Fonts, &CreateFontsCategory)
            .Set(CategoryBit::HelpFiles, &CreateHelpFilesCategory)
            .Set(CategoryBit::HistoryLists, &CreateHistoryListsCategory)
            .Set(CategoryBit::SharedFiles, &CreateSharedFilesCategory)
            .Set(CategoryBit::Shortcuts, &CreateShortcutsCategory)
            .Set(CategoryBit::Software, &CreateSoftwareCategory)
            .Set(CategoryBit::Sounds, &CreateSoundsCategory)
            .Set(CategoryBit::StartMenu, &CreateStartMenuCategory)
            .Set(CategoryBit::Startup, &CreateStartupCategory)
            .Set(CategoryBit::DeepScanLM, &CreateDeepScanLMCategory)
            .Set(CategoryBit::DeepScanCU, &CreateDeepScanCUCategory);
        return t;
    }();
    return table;
}

CScanManager::CScanManager() : CScanManager(DefaultCategoryFactories()) {}
