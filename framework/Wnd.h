// The base of every window the program owns: one HWND and a virtual window procedure.
// Messages reach WindowProc in the order the system sends them; what a class does not
// handle goes to Default(), the procedure the window had before we took it over (the
// class procedure, DefWindowProc or the dialog manager). No message maps: a derived
// class reads top to bottom in its own WindowProc.
#pragma once

#include <windows.h>

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    bool IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd) != FALSE; }

    // The object attached to hwnd, or null when hwnd is not one of ours.
    static CWnd* FromHandle(HWND hwnd);

    // Called for every message the framework's loops take from the queue before it is
    // translated and dispatched, innermost window first (WalkPreTranslateTree). True
    // means the message was handled here and goes no further.
    virtual bool PreTranslateMessage(MSG* msg);

    // Offers msg to the objects of msg->hwnd and of each of its parents in turn.
    // True when one of them handled it.
    static bool WalkPreTranslateTree(MSG* msg);

    // Thin forwards to the system; each returns what the call returns.
    BOOL ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) const {
        return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) const {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    BOOL GetClientRect(RECT* rc) const { return ::GetClientRect(m_hWnd, rc); }
    BOOL GetWindowRect(RECT* rc) const { return ::GetWindowRect(m_hWnd, rc); }
    BOOL Invalidate(BOOL erase = FALSE) const { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL UpdateWindow() const { return ::UpdateWindow(m_hWnd); }
    BOOL EnableWindow(BOOL enable) const { return ::EnableWindow(m_hWnd, enable); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessageW(m_hWnd, msg, wp, lp); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageW(m_hWnd, msg, wp, lp); }
    // Timers arrive as WM_TIMER with the id in wParam; a timer is one-shot only if its
    // handler kills it.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) const { return ::SetTimer(m_hWnd, id, elapseMs, nullptr); }
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
    BOOL DestroyWindow();

    // Centres the window over another one (the desktop window when none is given).
    void CenterWindow(HWND over = nullptr) const;

protected:
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // The previous procedure's answer to the message being handled.
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);
    // The last message of a window's life: the window is gone and the object detached.
    virtual void PostNcDestroy() {}

    // Binds this object to hwnd and routes its messages through WindowProc.
    // False (and nothing changed) when hwnd already belongs to an object.
    bool SubclassWindow(HWND hwnd);
    // Binds this object to a window created with our own class procedure.
    void AttachCreated(HWND hwnd);

    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND m_hWnd = nullptr;

private:
    void Detach();

    WNDPROC m_superProc = nullptr;
};

// Runs the thread's message loop until WM_QUIT: every message goes through
// WalkPreTranslateTree, then TranslateMessage and DispatchMessage. Returns the quit code.
int RunMessageLoop();

// Takes one message from the queue, waiting when it is empty, and handles it like the
// loop does. False when the message was WM_QUIT (which is posted back for the outer loop).
bool PumpMessage();

// Handles every message already queued, then returns (no waiting).
void PumpWaitingMessages();
