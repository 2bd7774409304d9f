// Time of a whole scan of the prefix's registry through the engine's worker, beside the
// time of a bare walk of the same hives (every key and value enumerated, nothing tested):
// the difference is what the categories cost.
#include <windows.h>

#include <cstdio>

#include "core/AppSettings.h"
#include "framework/RegView.h"
#include "scan/ScanManager.h"
#include "tests/scan/fullscan/FullScanSupport.h"

namespace {

struct WalkCount {
    unsigned long long keys = 0;
    unsigned long long values = 0;
};

constexpr int kWalkMaxDepth = 64;

// Every subkey and value below key. "Wow6432Node" is passed over in both walks, as the
// categories' listings do: the 32-bit tree is reached through the 32-bit view, and inside
// that view the name leads back to the same tree.
struct WalkBuffers {
    std::vector<wchar_t> name = std::vector<wchar_t>(256);
    std::vector<wchar_t> valueName = std::vector<wchar_t>(16384);
    std::vector<BYTE> data = std::vector<BYTE>(64 * 1024);
};

void Walk(HKEY key, REGSAM view, int depth, WalkCount& count, WalkBuffers& buffers) {
    ++count.keys;
    // The counts bound both loops: some keys (the performance texts) answer every index
    // with an error rather than with the end of the list.
    DWORD subKeys = 0, values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < values; ++i) {
        DWORD chars = static_cast<DWORD>(buffers.valueName.size());
        DWORD bytes = static_cast<DWORD>(buffers.data.size());
        LONG rc = RegEnumValueW(key, i, buffers.valueName.data(), &chars, nullptr, nullptr, buffers.data.data(), &bytes);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) ++count.values;
    }
    if (depth >= kWalkMaxDepth) return;
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < subKeys; ++i) {
        DWORD chars = static_cast<DWORD>(buffers.name.size());
        LONG rc = RegEnumKeyExW(key, i, buffers.name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_SUCCESS) names.emplace_back(buffers.name.data(), chars);
    }
    for (const std::wstring& name : names) {
        if (_wcsnicmp(name.c_str(), L"wow6432node", 11) == 0) continue;
        UniqueHKey sub;
        if (OpenRegKey(key, name.c_str(), KEY_READ | view, sub) != ERROR_SUCCESS) continue;
        Walk(sub.Get(), view, depth + 1, count, buffers);
    }
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER freq) {
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

}  // namespace

int wmain() {
    LARGE_INTEGER freq, t0, t1, t2;
    QueryPerformanceFrequency(&freq);

    // The hives the categories read: the machine (with the classes) and the user, in each view.
    WalkCount count;
    WalkBuffers buffers;
    QueryPerformanceCounter(&t0);
    std::vector<REGSAM> views = IsWindows64() ? std::vector<REGSAM>{KEY_WOW64_64KEY, KEY_WOW64_32KEY}
                                              : std::vector<REGSAM>{0};
    for (REGSAM view : views) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            UniqueHKey key;
            if (OpenRegKey(root, nullptr, KEY_READ | view, key) == ERROR_SUCCESS) Walk(key.Get(), view, 0, count, buffers);
        }
    }
    QueryPerformanceCounter(&t1);

    SetChkSkipEmptyKeys = 1;
    CScanManager engine;
    fullscan::NotifyWindow notify;
    engine.m_hNotifyWnd = notify.Get();
    engine.CreateCategories(kAllCategoriesMask, kCategoryCount);
    LARGE_INTEGER s0;
    QueryPerformanceCounter(&s0);
    engine.StartScan();
    UINT end = notify.WaitForEnd(600000);
    engine.WaitForWorkers(10000);
    QueryPerformanceCounter(&t2);

    printf("bare walk: %.3f s (%llu keys, %llu values)\n", Seconds(t0, t1, freq), count.keys, count.values);
    printf("full scan: %.3f s (%d problems, end message %u)\n", Seconds(s0, t2, freq), engine.GetTotalProblemCount(),
           end);
    printf("categories cost: %.3f s\n", Seconds(s0, t2, freq) - Seconds(t0, t1, freq));
    return end == WM_SCAN_FINISHED ? 0 : 1;
}
