// A whole scan of the prefix's own registry through the engine's worker, with a window of
// the calling thread as the notify window, shared by the full-scan test and the benchmark.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scan/ScanManager.h"
#include "scan/ScanMessages.h"

namespace fullscan {

// A message-only window that records the engine's messages.
class NotifyWindow {
public:
    NotifyWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &NotifyWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QpxFullScanNotify";
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotifyWindow() { DestroyWindow(m_hwnd); }
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    HWND Get() const { return m_hwnd; }
    // Bits of the categories that began (WM_SCAN_CATEGORY_BEGIN), in order.
    std::vector<DWORD> m_begun;
    // Set on the category's begin message when it is the one to stop in.
    DWORD m_stopAtBit = 0;
    HANDLE m_stopEvent = nullptr;

    // Pumps messages until the end message (1025 or 1026) arrives or the time runs out;
    // answers the end message, or 0 on time-out.
    UINT WaitForEnd(DWORD timeoutMs) {
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == m_hwnd && (msg.message == WM_SCAN_FINISHED || msg.message == WM_SCAN_STOPPED))
                    return msg.message;
                DispatchMessageW(&msg);
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return 0;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now < 100 ? deadline - now : 100),
                                      QS_ALLINPUT);
        }
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_SCAN_CATEGORY_BEGIN && lParam == 1) {
            self->m_begun.push_back(static_cast<DWORD>(wParam));
            if (self->m_stopAtBit == wParam && self->m_stopEvent) SetEvent(self->m_stopEvent);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

// "type N flag F key K value V data D details: [..] [..]" for one problem.
inline std::wstring DescribeProblem(const CProblem& p) {
    std::wstring s = L"type " + std::to_wstring(p.m_nEntryType) + L" flag " + std::to_wstring(p.m_b32Bit) + L" key " +
                     p.m_strKey + L" value [" + p.m_strValueName + L"] data [" + p.m_strValueData + L"] details:";
    for (const auto& d : p.m_arrDetails) s += L" [" + d + L"]";
    return s;
}

}  // namespace fullscan
