/*
 * Creates a window whose class is registered on first use and whose messages go to
 * CWnd::StaticWndProc.
 */
#include "framework/Window.h"

bool CWindow::Create(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle,
                     const RECT& rc, HWND parent, UINT_PTR idOrMenu, UINT classStyle, HCURSOR cursor,
                     HBRUSH background) {
    if (m_hWnd != nullptr) return false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // For a class that is already registered, classStyle, cursor and background have no effect.
    if (!::GetClassInfoExW(instance, className, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.style = classStyle;
        wc.lpfnWndProc = &CWnd::StaticWndProc;
        wc.hInstance = instance;
        wc.hCursor = cursor != nullptr ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        if (!::RegisterClassExW(&wc)) return false;
    }
    // Passing this as the creation parameter lets StaticWndProc attach the object at WM_NCCREATE,
    // which sets m_hWnd before the call returns.
    HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, rc.left, rc.top, rc.right - rc.left,
                                  rc.bottom - rc.top, parent, reinterpret_cast<HMENU>(idOrMenu), instance, this);
    return hwnd != nullptr && m_hWnd == hwnd;
}
