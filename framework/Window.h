// A plain window of one of the program's own window classes (not a dialog): registers
// its class once per process and creates the window with this object attached.
#pragma once

#include "framework/Wnd.h"

class CWindow : public CWnd {
public:
    // Registers className (once; later calls find it registered) with the given class
    // styles, cursor and background, and creates the window. False when either fails;
    // the object then has no window.
    bool Create(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle,
                const RECT& rc, HWND parent, UINT_PTR idOrMenu = 0, UINT classStyle = CS_DBLCLKS,
                HCURSOR cursor = nullptr, HBRUSH background = nullptr);
};
