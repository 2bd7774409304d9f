#include "framework/Dialog.h"

#include <utility>

CDialog::CDialog(UINT templateId, HWND parent) : m_parent(parent), m_templateId(templateId) {}

CDialog::CDialog(std::vector<WORD> templateData, HWND parent)
    : m_parent(parent), m_templateData(std::move(templateData)) {}

const DLGTEMPLATE* CDialog::FindTemplate() const {
    if (!m_templateData.empty()) return reinterpret_cast<const DLGTEMPLATE*>(m_templateData.data());
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC res = ::FindResourceW(module, MAKEINTRESOURCEW(m_templateId), RT_DIALOG);
    if (res == nullptr) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, res);
    if (loaded == nullptr) return nullptr;
    return static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
}

HWND CDialog::CreateFromTemplate(HWND parent) {
    if (m_hWnd != nullptr) return nullptr;
    const DLGTEMPLATE* tmpl = FindTemplate();
    if (tmpl == nullptr) return nullptr;
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), tmpl, parent, &CDialog::StaticDlgProc,
                                        reinterpret_cast<LPARAM>(this));
}

bool CDialog::Create(HWND parent) {
    if (parent != nullptr) m_parent = parent;
    m_modal = false;
    return CreateFromTemplate(m_parent) != nullptr;
}

INT_PTR CDialog::DoModal() {
    // The owner of a modal dialog is the top-level window of the given parent.
    HWND owner = m_parent != nullptr ? ::GetAncestor(m_parent, GA_ROOT) : nullptr;
    m_modal = true;
    m_endModal = false;
    m_result = -1;
    if (CreateFromTemplate(owner) == nullptr) {
        m_modal = false;
        return -1;
    }
    const bool reenableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (reenableOwner) ::EnableWindow(owner, FALSE);
    if (!m_endModal) {
        ::ShowWindow(m_hWnd, SW_SHOW);
        MSG msg{};
        while (!m_endModal && m_hWnd != nullptr) {
            const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == -1) break;
            if (got == 0) {
                // A quit request ends the modal loop and goes on to the outer loop.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!WalkPreTranslateTree(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    // The owner is enabled before the dialog goes, so activation returns to it.
    if (reenableOwner) ::EnableWindow(owner, TRUE);
    if (m_hWnd != nullptr) {
        if (owner != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
        ::DestroyWindow(m_hWnd);
    }
    m_modal = false;
    return m_result;
}

void CDialog::EndDialog(INT_PTR result) {
    m_result = result;
    if (m_modal) {
        m_endModal = true;
        if (m_hWnd != nullptr) ::ShowWindow(m_hWnd, SW_HIDE);
        // Wakes the modal loop should the queue be empty.
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

bool CDialog::PreTranslateMessage(MSG* msg) {
    if (m_hWnd == nullptr) return false;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return false;
    return ::IsDialogMessageW(m_hWnd, msg) != FALSE;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Buttons, menus and the dialog manager (Enter, Esc, the close box) all arrive here.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        if (LOWORD(wp) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wp) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return Default(msg, wp, lp);
}

INT_PTR CALLBACK CDialog::StaticDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<CDialog*>(lp);
    if (self == nullptr || !self->SubclassWindow(hwnd)) return TRUE;
    try {
        return self->OnInitDialog();
    } catch (...) {
        return TRUE;
    }
}
