/*
 * Ties C++ objects to window handles and runs the message loops. StaticWndProc finds the object
 * through a window property and calls its WindowProc; what that leaves to Default goes on to the
 * subclassed procedure or to DefWindowProcW. An object is attached by SubclassWindow or during
 * WM_NCCREATE, and detached at WM_NCDESTROY or by its destructor. The loops offer each message to
 * WalkPreTranslateTree before dispatching it.
 */
#include "framework/Wnd.h"

namespace {

// The object of a window lives in a window property rather than GWLP_USERDATA so that
// system classes we subclass (dialogs, controls) keep their user data for themselves.
const wchar_t kWndProperty[] = L"QpxWndObject";

}  // namespace

CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        // An object going away before its window: the window must stop calling us.
        HWND hwnd = m_hWnd;
        // Detaching clears m_hWnd, hence the copy. The messages sent by DestroyWindow then no
        // longer reach this half-destroyed object.
        Detach();
        if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    return static_cast<CWnd*>(::GetPropW(hwnd, kWndProperty));
}

bool CWnd::PreTranslateMessage(MSG*) { return false; }

bool CWnd::WalkPreTranslateTree(MSG* msg) {
    // The innermost window is asked first and the first true stops the walk. A thread message has
    // a null hwnd, so nobody is asked.
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = FromHandle(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return true;
        // A top-level window ends the walk: its owner is not its parent.
        if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    return false;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::CenterWindow(HWND over) const {
    if (over == nullptr) over = ::GetDesktopWindow();
    RECT outer{}, own{};
    ::GetWindowRect(over, &outer);
    ::GetWindowRect(m_hWnd, &own);
    const int cx = own.right - own.left;
    const int cy = own.bottom - own.top;
    // Half of the spare width goes on each side: over a window from 0 to 1920, a width of 400
    // gives x = 760. A window wider than the outer one starts left of it.
    int x = outer.left + ((outer.right - outer.left) - cx) / 2;
    int y = outer.top + ((outer.bottom - outer.top) - cy) / 2;
    // SetWindowPos takes a child's position in its parent's client coordinates, while the sums
    // above are in screen coordinates.
    if ((::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        POINT pt{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT CWnd::Default(UINT msg, WPARAM wp, LPARAM lp) {
    if (m_superProc != nullptr) return ::CallWindowProcW(m_superProc, m_hWnd, msg, wp, lp);
    return ::DefWindowProcW(m_hWnd, msg, wp, lp);
}

bool CWnd::SubclassWindow(HWND hwnd) {
    // One object serves one window at a time, and a window carries one object.
    if (hwnd == nullptr || FromHandle(hwnd) != nullptr || m_hWnd != nullptr) return false;
    // The property is set before the procedure is swapped, so StaticWndProc finds the object from
    // its first message on.
    if (!::SetPropW(hwnd, kWndProperty, this)) return false;
    m_hWnd = hwnd;
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWndProc)));
    return true;
}

void CWnd::AttachCreated(HWND hwnd) {
    m_hWnd = hwnd;
    // A window of our own class has no earlier procedure, so Default falls through to
    // DefWindowProcW.
    m_superProc = nullptr;
    ::SetPropW(hwnd, kWndProperty, this);
}

void CWnd::Detach() {
    if (m_hWnd == nullptr) return;
    if (m_superProc != nullptr && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
    }
    ::RemovePropW(m_hWnd, kWndProperty);
    m_hWnd = nullptr;
    m_superProc = nullptr;
}

LRESULT CALLBACK CWnd::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* wnd = FromHandle(hwnd);
    if (wnd == nullptr && msg == WM_NCCREATE) {
        // Windows of our own classes carry their object in the creation parameters.
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        wnd = static_cast<CWnd*>(cs->lpCreateParams);
        if (wnd != nullptr) wnd->AttachCreated(hwnd);
    }
    // Covers messages that arrive before WM_NCCREATE, as well as those after a detach.
    if (wnd == nullptr) return ::DefWindowProcW(hwnd, msg, wp, lp);

    LRESULT result = 0;
    try {
        result = wnd->WindowProc(msg, wp, lp);
    } catch (...) {
        // Nothing may unwind into the system's frames; the message counts as unhandled.
        result = 0;
    }
    // WM_NCDESTROY is the last message a window gets. It is handled first, while m_superProc is
    // still set, then the object is detached; nothing touches wnd after PostNcDestroy.
    if (msg == WM_NCDESTROY) {
        wnd->Detach();
        try {
            wnd->PostNcDestroy();
        } catch (...) {
        }
    }
    return result;
}

int RunMessageLoop() {
    MSG msg{};
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop.
        if (got == 0 || got == -1) break;
        if (!CWnd::WalkPreTranslateTree(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

bool PumpMessage() {
    MSG msg{};
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // Taking WM_QUIT removes it from the queue, so it is posted again with the same exit code for
    // the outer loop to see.
    if (got == 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    if (got == -1) return false;
    if (!CWnd::WalkPreTranslateTree(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

void PumpWaitingMessages() {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW reports WM_QUIT like any other message, so it needs its own test. Returning
        // right after posting it again matters, since the loop would otherwise keep fetching it.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!CWnd::WalkPreTranslateTree(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}
