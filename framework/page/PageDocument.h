// One loaded page: its DOM, its script context, its style sheets and its current layout.
// Scripts change only the DOM; the layout is rebuilt from the DOM when it is next needed
// for drawing (UpdateLayout), so any number of changes between two paints costs one
// layout. Mouse handling uses the layout of the last paint, which is what the user sees.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/page/PageContainer.h"
#include "framework/page/PageDom.h"
#include "framework/page/PageScript.h"
#include "litehtml.h"

class CPageDocument {
public:
    // timers serves the page's setTimeout and setInterval (none without it).
    CPageDocument(HMODULE module, IPageContainerHost* host, IPageScriptTimers* timers = nullptr);
    ~CPageDocument();
    CPageDocument(const CPageDocument&) = delete;
    CPageDocument& operator=(const CPageDocument&) = delete;

    // Loads page pageId of the module: parses it, gathers its style sheets, runs its
    // scripts in document order and lays it out (decoding its images). False when the
    // module has no such page; an empty page stands in and the rest goes on the same.
    bool Load(UINT pageId, int width, int height);
    // The same from HTML text.
    void LoadHtml(const std::string& html, int width, int height);

    void Resize(int width, int height);
    // Brings the layout up to date with the DOM and the size; true when it laid out.
    bool UpdateLayout();
    // Draws the current layout (white where the page draws nothing).
    void Draw(HDC dc, const RECT& clip);

    // Mouse input on the current layout; each returns true when the page must be redrawn.
    bool MouseMove(int x, int y);
    bool MouseLeave();
    bool LButtonDown(int x, int y);
    bool LButtonUp(int x, int y);
    // Serials of the live DOM elements under the point, innermost first, up to the root.
    std::vector<uint32_t> ElementsAt(int x, int y) const;
    const std::string& Cursor() const { return m_container->Cursor(); }

    CPageDom& Dom() { return m_dom; }
    CPageScript& Script() { return *m_script; }
    CPageContainer& Container() { return *m_container; }
    // Layout passes so far; each is a rebuild of the layout from the DOM.
    unsigned LayoutCount() const { return m_layoutCount; }

private:
    void GatherStyles();
    void RunScripts();
    void Rebuild();
    void Render();
    void ReplayHover();

    HMODULE m_module;
    IPageScriptTimers* m_timers;
    std::unique_ptr<CPageContainer> m_container;
    litehtml::context m_context;
    CPageDom m_dom;
    std::unique_ptr<CPageScript> m_script;
    litehtml::css m_css;
    litehtml::document::ptr m_styleDoc;  // owns what the parsed style sheets point to
    litehtml::document::ptr m_doc;
    uint64_t m_builtVersion = 0;
    int m_width = 0;
    int m_height = 0;
    int m_renderedWidth = -1;
    bool m_mouseInside = false;
    POINT m_mouse{0, 0};
    unsigned m_layoutCount = 0;
};
