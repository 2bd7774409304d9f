// The base of the HTML screens: an HTML dialog whose keys can neither refresh, find,
// print, open, select all nor reach a menu, and where Enter, Esc, Space and F4 do nothing.
#pragma once

#include "framework/page/HtmlDialog.h"

class CChildHtmlDialog : public CHtmlDialog {
public:
    // Screens of the main window pass no parent and are created later with the main
    // window as their parent.
    CChildHtmlDialog(UINT templateId, UINT pageId, HWND parent = nullptr);
    CChildHtmlDialog(std::vector<WORD> templateData, UINT pageId, HWND parent = nullptr);

    // The key filter, applied to every message before it is dispatched.
    bool PreTranslateMessage(MSG* msg) override;

    // The white brush of HTML dialogs' controls, created on first use, kept for the life
    // of the process.
    static HBRUSH WhiteBrush();

protected:
    BOOL OnInitDialog() override;
    // Key-guarded: nothing happens while Enter (OnOK) or Esc (OnCancel) is held, so only
    // a click closes the dialog.
    void OnOK() override;
    void OnCancel() override;
    // For screens without a map of their own: selection, dragging and the context menu
    // cancelled on every element. This layer has none of the three, so the entries
    // never fire; they keep the table's meaning for whoever reads it.
    std::vector<DHtmlEventMapEntry> GetDHtmlEventMap() override;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};
