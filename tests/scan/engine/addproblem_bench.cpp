// Time of the add-problem gate for many findings: on the scan worker, where the duplicate
// test asks the engine's index, and outside a scan, where it walks every list. A deep scan
// of a large profile hands the gate tens of thousands of findings.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "scan/ScanManager.h"
#include "scan/ScanSeams.h"

namespace {

constexpr int kFindings = 20000;

bool NotAdmin() { return false; }
bool NothingProtected(HKEY, const std::wstring&, REGSAM) { return false; }

class FloodCategory : public CCategory {
public:
    int Scan() override {
        Flood(*this);
        return kScanFinished;
    }
    int GetItemCount() override { return 1; }
    static void Flood(CCategory& c) {
        for (int i = 0; i < kFindings; ++i) {
            c.AddProblem(0, 43, &c, L"HKEY_CURRENT_USER\\Software\\QpxBench\\Key" + std::to_wstring(i % 500),
                         L"Value" + std::to_wstring(i), L"C:\\Gone\\file" + std::to_wstring(i) + L".exe", L"");
        }
    }
};

std::unique_ptr<CCategory> MakeFlood() { return std::make_unique<FloodCategory>(); }

}  // namespace

int wmain() {
    ScopedScanSystemCalls system(ScanSystemCalls{&NotAdmin, &NothingProtected});
    {
        CScanManager engine(CategoryFactoryTable().Set(CategoryBit::DeepScanCU, &MakeFlood));
        engine.CreateCategories(CategoryBit::DeepScanCU, 1);
        const ULONGLONG start = GetTickCount64();
        engine.StartScan();
        engine.WaitForWorkers(INFINITE);
        std::printf("scan worker (indexed duplicate test): %d findings in %llu ms\n", engine.GetTotalProblemCount(),
                    GetTickCount64() - start);
    }
    {
        CScanManager engine(CategoryFactoryTable().Set(CategoryBit::DeepScanCU, &MakeFlood));
        engine.CreateCategories(CategoryBit::DeepScanCU, 1);
        const ULONGLONG start = GetTickCount64();
        FloodCategory::Flood(*engine.GetCategoryByBit(CategoryBit::DeepScanCU));
        std::printf("outside a scan (lists walked): %d findings in %llu ms\n", engine.GetTotalProblemCount(),
                    GetTickCount64() - start);
    }
    return 0;
}
