// Helpers of the page engine's window tests: a message pump with a deadline, pixels read
// back from a window, and the in-memory template of the test dialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/DialogTemplate.h"
#include "framework/Wnd.h"

namespace pagetest {

constexpr int kPageWidth = 560;
constexpr int kPageHeight = 380;
constexpr WORD kOkButtonId = IDOK;

// The top-level window the test screens live in, as the program's screens live in its
// main window. Made once and never destroyed: under Wine without a window manager,
// hiding a top-level window waits two seconds for a manager that never answers.
inline HWND HostWindow() {
    static HWND host = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"QpxPageTestHost";
        ::RegisterClassW(&wc);
        // Shown without activation: the tests drive it by messages, never by the keyboard
        // or the mouse of the session.
        HWND hwnd = ::CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"Page test", WS_POPUP, 0, 0,
                                      kPageWidth + 40, kPageHeight + 40, nullptr, nullptr, wc.hInstance, nullptr);
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        return hwnd;
    }();
    return host;
}

// A borderless child of the host window, so that the client area is the whole window;
// with an OK button (the default push button) over the page's lower right corner.
inline std::vector<WORD> DialogTemplate() {
    CDialogTemplate tmpl(WS_CHILD | WS_VISIBLE | DS_CONTROL, WS_EX_CONTROLPARENT, 0, 0, 300, 200, L"Page test");
    tmpl.AddControl(CDialogTemplate::kButton, L"OK", kOkButtonId, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 240,
                    180, 50, 14);
    return tmpl.Data();
}

// Handles messages until pred is true or ms have passed; returns pred's last answer.
inline bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpWaitingMessages();
        if (pred()) return true;
        if (::GetTickCount() - start >= ms) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// The header of a top-down 32-bit DIB of width x height: one DWORD a pixel, row 0 first.
inline BITMAPINFO TopDownDibInfo(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    return bi;
}

// The client area of a window as the screen shows it (copied from the window's DC).
class WindowCapture {
public:
    explicit WindowCapture(HWND hwnd) {
        RECT rc{};
        ::GetClientRect(hwnd, &rc);
        m_width = rc.right;
        m_height = rc.bottom;
        m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
        HDC wdc = ::GetDC(hwnd);
        HDC mem = ::CreateCompatibleDC(wdc);
        BITMAPINFO bi = TopDownDibInfo(m_width, m_height);
        void* bits = nullptr;
        HBITMAP bmp = ::CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, m_width, m_height, wdc, 0, 0, SRCCOPY);
        ::GdiFlush();
        if (bits != nullptr) memcpy(m_pixels.data(), bits, m_pixels.size() * 4);
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
        ::ReleaseDC(hwnd, wdc);
    }
    COLORREF Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
        const DWORD p = m_pixels[static_cast<size_t>(y) * m_width + x];
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
    // How many pixels of the rectangle are near colour.
    int Count(const RECT& rc, COLORREF colour, int tolerance = 40) const;
    bool SaveBmp(const std::wstring& path) const {
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        ih.biSize = sizeof(ih);
        ih.biWidth = m_width;
        ih.biHeight = -m_height;
        ih.biPlanes = 1;
        ih.biBitCount = 32;
        const DWORD bytes = static_cast<DWORD>(m_pixels.size() * 4);
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + bytes;
        HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        bool ok = ::WriteFile(f, &fh, sizeof(fh), &written, nullptr) &&
                  ::WriteFile(f, &ih, sizeof(ih), &written, nullptr) &&
                  ::WriteFile(f, m_pixels.data(), bytes, &written, nullptr);
        ::CloseHandle(f);
        return ok;
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<DWORD> m_pixels;
};

inline bool Near(COLORREF a, COLORREF b, int tolerance = 16) {
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

inline int WindowCapture::Count(const RECT& rc, COLORREF colour, int tolerance) const {
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (Near(Pixel(x, y), colour, tolerance)) ++n;
        }
    }
    return n;
}

}  // namespace pagetest
