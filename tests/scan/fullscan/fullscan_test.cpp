// A scan of the prefix's own registry with all fourteen categories through the engine's
// worker: it must end with the finished message, every finding is printed for a reader to
// judge, and each finding is checked against the registry it names; a stop request in the
// middle must end it with the stopped message.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/AppSettings.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/KeyPath.h"
#include "tests/scan/cat_activex/CatTestSupport.h"
#include "tests/scan/fullscan/FullScanSupport.h"

using namespace fullscan;

namespace {

constexpr DWORD kScanTimeoutMs = 240000;

// The key of a registry finding, opened in the view its flag names: a finding about a key
// that is not there would be a false alarm.
bool RegistryKeyExists(const CProblem& p) {
    HKEY root = nullptr;
    std::wstring path;
    if (!SplitProblemKey(p.m_strKey, root, path)) return false;
    UniqueHKey key;
    return OpenRegKey(root, path.c_str(), KEY_READ | RegViewFlag(p.m_b32Bit != 0), key) == ERROR_SUCCESS;
}

TEST(FullScan, EveryCategoryOverThePrefixRegistryFinishes) {
    cattest::ScratchFiles scratch;  // the log goes to a scratch data folder
    SetChkSkipEmptyKeys = 1;
    SetChkREmovableMedia = 1;
    CScanManager engine;
    NotifyWindow notify;
    engine.m_hNotifyWnd = notify.Get();
    ASSERT_TRUE(engine.CreateCategories(kAllCategoriesMask, kCategoryCount));
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(engine.StartScan());
    EXPECT_EQ(WM_SCAN_FINISHED, notify.WaitForEnd(kScanTimeoutMs));
    ASSERT_TRUE(engine.WaitForWorkers(10000));
    const ULONGLONG elapsed = GetTickCount64() - start;

    EXPECT_EQ(static_cast<size_t>(kCategoryCount), notify.m_begun.size());
    int total = 0;
    for (int i = 0; i < kCategoryCount; ++i) {
        const DWORD bit = GetCategoryBit(i);
        CCategory* category = engine.GetCategoryByBit(bit);
        ASSERT_NE(nullptr, category) << "bit " << bit;
        const CategoryInfo* info = GetCategoryInfo(i);
        printf("== %s (0x%lx): %d problems\n", WideToUtf8(info->className).c_str(), static_cast<unsigned long>(bit),
               category->GetProblemCount());
        for (const auto& p : category->m_arrProblems) {
            printf("   %s\n", WideToUtf8(DescribeProblem(*p)).c_str());
            ++total;
            // Shortcut findings name files; every other finding a key that must be there.
            if (p->m_nEntryType == kProblemTypeShortcut || p->m_nEntryType == kProblemTypeStartMenuShortcut) {
                EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(p->GetDetail(1).c_str()))
                    << WideToUtf8(DescribeProblem(*p));
            } else {
                EXPECT_TRUE(RegistryKeyExists(*p)) << WideToUtf8(DescribeProblem(*p));
            }
        }
    }
    printf("== %d problems in %llu ms\n", total, static_cast<unsigned long long>(elapsed));
    EXPECT_EQ(total, engine.GetTotalProblemCount());
}

TEST(FullScan, StopInTheMiddleEndsWithTheStoppedMessage) {
    cattest::ScratchFiles scratch;
    CScanManager engine;
    NotifyWindow notify;
    notify.m_stopAtBit = CategoryBit::FileTypes;  // position 6 of 14
    notify.m_stopEvent = engine.m_hStopEvent;
    engine.m_hNotifyWnd = notify.Get();
    ASSERT_TRUE(engine.CreateCategories(kAllCategoriesMask, kCategoryCount));
    ASSERT_TRUE(engine.StartScan());
    EXPECT_EQ(WM_SCAN_STOPPED, notify.WaitForEnd(kScanTimeoutMs));
    ASSERT_TRUE(engine.WaitForWorkers(10000));
    ASSERT_FALSE(notify.m_begun.empty());
    EXPECT_EQ(CategoryBit::FileTypes, notify.m_begun.back());  // nothing after the stopped category began
}

}  // namespace
