// The window that shows a page over its dialog's client area, in place of a browser
// control: no scroll bars, no border, no context menu, no selection, no keys of its own.
// It paints double-buffered and lays the page out at most once per paint message; the
// end of a load and element clicks reach the host by posted messages, after the
// message that caused them is done.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/Window.h"
#include "framework/page/PageDocument.h"

// One element of a click's chain, as the host sees it.
struct PageElementInfo {
    std::wstring id;       // empty when the element has none
    std::wstring tagName;  // upper case, as scripts see it
};

class IPageViewHost {
public:
    // Once per load, after the page's scripts ran and its images were decoded.
    virtual void OnPageDocumentComplete() = 0;
    // A click, with the elements under the pointer innermost first.
    virtual void OnPageElementClick(const std::vector<PageElementInfo>& chain) = 0;
    // A link was clicked (links never navigate the page).
    virtual void OnPageLinkClick(const std::wstring& url) = 0;

protected:
    ~IPageViewHost() = default;
};

class CPageView : public CWindow, private IPageContainerHost, private IPageScriptTimers {
public:
    static constexpr DWORD kMaxPaintDelayMs = 100;
    // A page cannot hold more timers than this at once.
    static constexpr size_t kMaxScriptTimers = 64;

    explicit CPageView(IPageViewHost* host);
    ~CPageView() override;

    // Creates the view as a child of parent over rc, beneath its siblings.
    bool Create(HWND parent, const RECT& rc);
    // Starts loading page pageId of module; document-complete follows from the message
    // loop, also when the page does not exist (an empty page stands in).
    void Navigate(HMODULE module, UINT pageId);
    // The same with HTML text in place of a resource page (relative names still resolve
    // to the module's resources).
    void NavigateHtml(HMODULE module, const std::string& html);

    bool IsDocumentComplete() const { return m_complete; }
    // Calls a page function; false before document-complete and on any script failure.
    // A call only changes the DOM; the page is redrawn at the next paint, or at once when
    // a flood of calls has kept the queue from ever getting to paint for kMaxPaintDelayMs.
    bool CallFunction(const std::wstring& name, const std::vector<std::wstring>& args, std::wstring* result = nullptr);

    // The loaded page, or null before the first Navigate.
    CPageDocument* Document() { return m_document.get(); }
    unsigned PaintCount() const { return m_paintCount; }
    unsigned LayoutCount() const { return m_document ? m_document->LayoutCount() : 0; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    struct PendingClick {
        std::vector<uint32_t> serials;
        std::vector<PageElementInfo> chain;
    };

    void StartLoad(HMODULE module);
    void FinishLoad();
    void Paint(HDC target, const RECT& area);
    void OnMouseMove(int x, int y);
    void OnButtonUp(int x, int y);
    void DispatchClick();
    void OnPageAnchorClick(const std::string& url) override;
    bool SetScriptTimer(uint32_t id, unsigned ms) override;
    void KillScriptTimer(uint32_t id) override;
    void KillAllScriptTimers();
    void OnScriptTimer(uint32_t id);

    IPageViewHost* m_host;
    std::unique_ptr<CPageDocument> m_document;
    UniqueBitmap m_backBuffer;
    SIZE m_backSize{0, 0};
    std::deque<PendingClick> m_clicks;
    std::set<uint32_t> m_scriptTimers;
    unsigned m_loadSerial = 0;
    bool m_complete = false;
    bool m_buttonDown = false;
    bool m_tracking = false;
    unsigned m_paintCount = 0;
    DWORD m_lastPaintTick = 0;
};
