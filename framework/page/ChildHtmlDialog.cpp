#include "framework/page/ChildHtmlDialog.h"

#include <mshtmdid.h>
#include <shellapi.h>

#include <initializer_list>
#include <utility>

namespace {

// The physical state of a key at this moment, not the state the message was sent in.
bool Held(int key) { return (g_htmlDialogSystem.GetAsyncKeyState(key) & 0x8000) != 0; }

bool AnyHeld(std::initializer_list<int> keys) {
    for (int key : keys) {
        if (Held(key)) return true;
    }
    return false;
}

}  // namespace

CChildHtmlDialog::CChildHtmlDialog(UINT templateId, UINT pageId, HWND parent)
    : CHtmlDialog(templateId, pageId, parent) {}

CChildHtmlDialog::CChildHtmlDialog(std::vector<WORD> templateData, UINT pageId, HWND parent)
    : CHtmlDialog(std::move(templateData), pageId, parent) {}

HBRUSH CChildHtmlDialog::WhiteBrush() {
    static const HBRUSH brush = ::CreateSolidBrush(RGB(255, 255, 255));
    return brush;
}

BOOL CChildHtmlDialog::OnInitDialog() {
    CHtmlDialog::OnInitDialog();
    SetHostFlags(kHostFlagDialog | kHostFlagNo3dBorder | kHostFlagScrollNo);
    ::DragAcceptFiles(m_hWnd, FALSE);
    return TRUE;
}

bool CChildHtmlDialog::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) && msg->wParam == VK_F4) {
        // Alt+F4 reaches nobody as F4.
        msg->wParam = 0;
    } else if (msg->message == WM_KEYDOWN) {
        const WPARAM key = msg->wParam;
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || key == VK_F4) msg->wParam = 0;
        // Refresh, find, print, open, new window, select all and the Alt shortcuts are
        // eaten by what is held now, whichever key the message names.
        if (AnyHeld({VK_F5, VK_F4})) return true;
        if (Held(VK_CONTROL)) {
            if (AnyHeld({'O', 'P', 'N', 'A', '5', VK_NUMPAD5, 'F'})) return true;
        } else if (AnyHeld({VK_LMENU, VK_RMENU})) {
            if (AnyHeld({'O', 'P', 'G', 'H', VK_F4})) return true;
        }
    }
    return CHtmlDialog::PreTranslateMessage(msg);
}

void CChildHtmlDialog::OnOK() {
    if (Held(VK_RETURN)) return;
    CHtmlDialog::OnOK();
}

void CChildHtmlDialog::OnCancel() {
    if (Held(VK_ESCAPE)) return;
    CHtmlDialog::OnCancel();
}

std::vector<DHtmlEventMapEntry> CChildHtmlDialog::GetDHtmlEventMap() {
    const auto cancel = [](const CHtmlElement&) { return S_FALSE; };
    return {
        {DHtmlEventKind::Tag, static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONSELECTSTART), L"*", cancel},
        {DHtmlEventKind::Tag, static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONDRAGSTART), L"*", cancel},
        {DHtmlEventKind::Tag, static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONCONTEXTMENU), L"*", cancel},
    };
}

LRESULT CChildHtmlDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_DROPFILES:
            // Whatever was dropped is ignored, and the window refuses drops again.
            ::DragFinish(reinterpret_cast<HDROP>(wp));
            ::DragAcceptFiles(m_hWnd, FALSE);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return 0;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORMSGBOX:
            return reinterpret_cast<LRESULT>(WhiteBrush());
        default:
            break;
    }
    return CHtmlDialog::WindowProc(msg, wp, lp);
}
