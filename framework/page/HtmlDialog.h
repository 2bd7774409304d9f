// The HTML dialog: a dialog whose client area shows one page of the program's resources
// (CPageView in place of a browser control). After the page has loaded, the dialog's
// OnDocumentComplete fills it through page functions (CWebPage), and element clicks come
// back to the handlers of its event map. The HTML screens derive from CChildHtmlDialog;
// a few dialogs use this class directly.
#pragma once

#include <windows.h>
#include <olectl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/page/PageView.h"

// The element a handler is called for.
struct CHtmlElement {
    std::wstring id;
    std::wstring tagName;
};

// One entry of an event map. Element entries are matched by id, ignoring case, against
// the clicked element and its ancestors; tag entries are accepted for the shape of the
// table but never fire (this layer has no selection, drag or context menu to cancel).
enum class DHtmlEventKind { Element, Tag };

struct DHtmlEventMapEntry {
    DHtmlEventKind kind;
    DISPID event;  // DISPID_CLICK for clicks; the only event this layer raises
    std::wstring name;
    // S_OK lets the default action go on, S_FALSE cancels it; links never navigate here
    // either way.
    std::function<HRESULT(const CHtmlElement&)> handler;
};

// Document-host flags of the dialog (the values a browser host uses).
enum : DWORD {
    kHostFlagDialog = 0x01,
    kHostFlagNo3dBorder = 0x04,
    kHostFlagScrollNo = 0x08,
    kHostFlagOpenNewWindow = 0x20,
};

// What the HTML dialogs ask of the system: opening a link in the default browser, and
// the physical state of a key at this moment (for the key filter and the Enter and Esc
// guards). Tests replace both: a real browser must not open, and real key presses would
// reach every window of the session.
struct HtmlDialogSystem {
    bool (*OpenInBrowser)(HWND owner, const std::wstring& url);
    SHORT(WINAPI* GetAsyncKeyState)(int key);
};
// Set to the real calls; tests replace it.
extern HtmlDialogSystem g_htmlDialogSystem;

class CHtmlDialog : public CDialog, private IPageViewHost {
public:
    CHtmlDialog(UINT templateId, UINT pageId, HWND parent = nullptr);
    CHtmlDialog(std::vector<WORD> templateData, UINT pageId, HWND parent = nullptr);
    ~CHtmlDialog() override;

    // The dialog's document, for CWebPage::SetDocument; null before OnInitDialog.
    CPageView* GetDocument() { return m_view.get(); }
    bool IsDocumentComplete() const { return m_view && m_view->IsDocumentComplete(); }
    UINT GetPageId() const { return m_pageId; }

    DWORD GetHostFlags() const { return m_hostFlags; }
    void SetHostFlags(DWORD flags) { m_hostFlags = flags; }

    // Sets the inner HTML or the text of the element with the id (ignoring case);
    // false when the page has no such element or is not loaded.
    bool SetElementHtml(const std::wstring& id, const std::wstring& html);
    bool SetElementText(const std::wstring& id, const std::wstring& text);

protected:
    // Creates the page view over the client area and starts loading the page.
    BOOL OnInitDialog() override;
    // The framework's part of document-complete has run (event map connected, data
    // exchange towards the page done); the screen fills its page here.
    virtual void OnDocumentComplete() {}
    // Data exchange towards the page, run at document-complete before OnDocumentComplete.
    virtual void ExchangeDataToPage() {}
    // The screen's event map; read once per load, at document-complete.
    virtual std::vector<DHtmlEventMapEntry> GetDHtmlEventMap() { return {}; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void OnPageDocumentComplete() override;
    void OnPageElementClick(const std::vector<PageElementInfo>& chain) override;
    void OnPageLinkClick(const std::wstring& url) override;

    UINT m_pageId;
    DWORD m_hostFlags = kHostFlagDialog | kHostFlagNo3dBorder | kHostFlagScrollNo;
    std::unique_ptr<CPageView> m_view;
    std::vector<DHtmlEventMapEntry> m_eventMap;
};
