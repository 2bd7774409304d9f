// Dialogs from a dialog template (a resource of the program or one built in memory),
// modal or modeless. The dialog's messages go through CWnd::WindowProc like any window;
// IDOK and IDCANCEL commands reach the virtual OnOK / OnCancel.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Wnd.h"

class CDialog : public CWnd {
public:
    // A dialog of the template resource templateId of the program's own module.
    explicit CDialog(UINT templateId, HWND parent = nullptr);
    // A dialog of an in-memory template (a copy is kept; see CDialogTemplate).
    explicit CDialog(std::vector<WORD> templateData, HWND parent = nullptr);

    // Creates the dialog modeless, as a child or pop-up of parent (the constructor's
    // parent when none is given). False when the template is missing or creation fails.
    bool Create(HWND parent = nullptr);
    // Creates the dialog with its owner disabled and runs a modal loop (with
    // pre-translation) until EndDialog; returns the EndDialog result, or -1 when the
    // dialog could not be created.
    INT_PTR DoModal();
    // Ends a modal dialog with result (its loop returns it) or destroys a modeless one.
    void EndDialog(INT_PTR result);

    UINT GetTemplateId() const { return m_templateId; }
    bool IsModal() const { return m_modal; }

    // Keyboard input for this dialog or its controls goes through the dialog manager
    // (tab, arrows, default button, mnemonics).
    bool PreTranslateMessage(MSG* msg) override;

protected:
    // After the controls exist; true lets the dialog manager set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    HWND m_parent = nullptr;

private:
    const DLGTEMPLATE* FindTemplate() const;
    HWND CreateFromTemplate(HWND parent);
    static INT_PTR CALLBACK StaticDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    UINT m_templateId = 0;
    std::vector<WORD> m_templateData;
    bool m_modal = false;
    bool m_endModal = false;
    INT_PTR m_result = -1;
};
