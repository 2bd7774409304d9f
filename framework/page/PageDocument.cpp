/*
 * Carries a page from HTML text to a drawn layout: the text is parsed into a DOM, style sheets and
 * scripts are taken from it, and litehtml lays out a second text serialized from that DOM.
 * UpdateLayout compares the DOM version and width of the last layout with the current ones to
 * choose between nothing, a new render and a full rebuild. Mouse calls go to litehtml's tree, and
 * ElementsAt leads back to the DOM through the serials written into the layout markup.
 */
#include "framework/page/PageDocument.h"

#include <cstdlib>

#include "framework/page/PageResources.h"

namespace {

const char kMasterCss[] =
#include "litehtml_master_css.inc"
    ;

std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Script types a browser of the pages' time ran; anything else is data, not code.
bool IsScriptType(const std::string* type) {
    // A missing or empty type means script. The comparison takes the whole value, so a type with
    // parameters after it counts as data.
    if (type == nullptr || type->empty()) return true;
    const std::string t = LowerAscii(*type);
    return t == "text/javascript" || t == "application/javascript" || t == "text/jscript" || t == "javascript";
}

// Elements named tag or otherTag, in document order.
void CollectInOrder(const CPageNode* node, std::vector<const CPageNode*>& out, const char* tag,
                    const char* otherTag) {
    std::vector<const CPageNode*> stack{node};
    while (!stack.empty()) {
        const CPageNode* n = stack.back();
        stack.pop_back();
        if (n->IsElement() && (n->name == tag || (otherTag != nullptr && n->name == otherTag))) out.push_back(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

}  // namespace

CPageDocument::CPageDocument(HMODULE module, IPageContainerHost* host, IPageScriptTimers* timers)
    : m_module(module), m_timers(timers), m_container(std::make_unique<CPageContainer>(module, host)) {
    m_context.load_master_stylesheet(kMasterCss);
}

CPageDocument::~CPageDocument() {
    // litehtml documents hand their fonts back to the container while they are destroyed, so they
    // go while it still exists.
    m_doc.reset();
    m_styleDoc.reset();
    m_script.reset();
}

bool CPageDocument::Load(UINT pageId, int width, int height) {
    std::string bytes;
    const bool found = LoadPageResource(m_module, pageId, bytes);
    // Runs even when nothing was found: LoadHtml is what creates m_script, and Script() needs one.
    LoadHtml(PageTextToUtf8(bytes), width, height);
    return found;
}

void CPageDocument::LoadHtml(const std::string& html, int width, int height) {
    m_doc.reset();
    m_script.reset();
    // Emptied while the previous m_styleDoc is still alive; GatherStyles replaces that document
    // next.
    m_css.clear();
    m_width = width;
    m_height = height;
    m_renderedWidth = -1;
    m_builtVersion = 0;
    m_container->SetClientSize(width, height);
    m_dom.ParseDocument(html);
    // Sheets are read once, before the scripts: a style element that a script writes later has no
    // effect on layout, since the layout markup leaves style elements out.
    GatherStyles();
    m_script = std::make_unique<CPageScript>(m_dom, m_timers);
    RunScripts();
    UpdateLayout();
}

void CPageDocument::GatherStyles() {
    // Style sheets are parsed once per load, against a document of their own, and given
    // to every layout as its user style sheet: the cascade keeps the page's order.
    m_styleDoc = litehtml::document::createFromUTF8("", m_container.get(), &m_context);
    m_container->ResetStyleImports();
    std::vector<const CPageNode*> nodes;
    CollectInOrder(m_dom.Root(), nodes, "link", "style");
    for (const CPageNode* n : nodes) {
        std::string text;
        std::string baseUrl;
        if (n->name == "link") {
            const std::string* rel = n->FindAttribute("rel");
            const std::string* href = n->FindAttribute("href");
            if (rel == nullptr || LowerAscii(*rel).find("stylesheet") == std::string::npos || href == nullptr) continue;
            std::string bytes;
            if (!LoadPageFile(m_module, *href, bytes)) continue;
            text = PageTextToUtf8(bytes);
            baseUrl = *href;
        } else {
            text = CPageDom::GetText(n);
        }
        m_css.parse_stylesheet(text.c_str(), baseUrl.c_str(), m_styleDoc, litehtml::media_query_list::ptr());
    }
    // Needs all sheets in place: it orders the selectors by specificity, then by their position in
    // the source.
    m_css.sort_selectors();
}

void CPageDocument::RunScripts() {
    // Sources are taken before any script runs: a script may rewrite the page and with
    // it the script elements that follow.
    std::vector<const CPageNode*> nodes;
    CollectInOrder(m_dom.Root(), nodes, "script", nullptr);
    std::vector<std::pair<std::string, std::string>> sources;  // (text, name)
    int inlineNumber = 0;
    for (const CPageNode* n : nodes) {
        if (!IsScriptType(n->FindAttribute("type"))) continue;
        const std::string* src = n->FindAttribute("src");
        // An element with src never runs its inline text, even when the file fails to load; such a
        // script is skipped and the next ones still run.
        if (src != nullptr) {
            std::string bytes;
            if (LoadPageFile(m_module, *src, bytes)) sources.emplace_back(PageTextToUtf8(bytes), *src);
        } else {
            sources.emplace_back(CPageDom::GetText(n), "inline script " + std::to_string(++inlineNumber));
        }
    }
    for (const auto& source : sources) m_script->Run(source.first, source.second);
}

// Lays nothing out itself. The next UpdateLayout sees the new width, for example 600 against a
// rendered 800, and renders again; a change of height alone does not trigger that.
void CPageDocument::Resize(int width, int height) {
    m_width = width;
    m_height = height;
    m_container->SetClientSize(width, height);
}

void CPageDocument::Rebuild() {
    const std::string html = m_dom.SerializeForLayout();
    m_doc = litehtml::document::createFromUTF8(html.c_str(), m_container.get(), &m_context, &m_css);
    m_builtVersion = m_dom.Version();
    m_renderedWidth = -1;
}

void CPageDocument::Render() {
    if (m_doc) m_doc->render(m_width);
    m_renderedWidth = m_width;
}

bool CPageDocument::UpdateLayout() {
    const bool rebuild = !m_doc || m_builtVersion != m_dom.Version();
    // A new width alone keeps the litehtml document, and its hover state with it, and only renders
    // again; a changed DOM version needs a new document. Both add one to m_layoutCount.
    if (!rebuild && m_renderedWidth == m_width) return false;
    if (rebuild) Rebuild();
    Render();
    ++m_layoutCount;
    if (rebuild) ReplayHover();
    return true;
}

void CPageDocument::ReplayHover() {
    // A new layout knows nothing of the pointer: give it the position again so that
    // :hover styles stay where the pointer is.
    if (!m_mouseInside || !m_doc) return;
    litehtml::position::vector boxes;
    // Finding the element under the point needs box positions, so this comes after a render; a
    // second one follows only when hovering changed something.
    if (m_doc->on_mouse_over(m_mouse.x, m_mouse.y, m_mouse.x, m_mouse.y, boxes)) Render();
}

void CPageDocument::Draw(HDC dc, const RECT& clip) {
    UniqueBrush white(::CreateSolidBrush(RGB(255, 255, 255)));
    ::FillRect(dc, &clip, white.Get());
    if (!m_doc) return;
    // A RECT holds edges, a litehtml position holds a size: left 10, top 20, right 110, bottom 70
    // becomes 10, 20, 100, 50.
    const litehtml::position area(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    m_doc->draw(reinterpret_cast<litehtml::uint_ptr>(dc), 0, 0, &area);
}

bool CPageDocument::MouseMove(int x, int y) {
    // Recorded even without a layout, so that ReplayHover can use it after the next rebuild.
    m_mouseInside = true;
    m_mouse = POINT{x, y};
    if (!m_doc) return false;
    litehtml::position::vector boxes;
    if (!m_doc->on_mouse_over(x, y, x, y, boxes)) return false;
    Render();
    return true;
}

bool CPageDocument::MouseLeave() {
    m_mouseInside = false;
    if (!m_doc) return false;
    litehtml::position::vector boxes;
    if (!m_doc->on_mouse_leave(boxes)) return false;
    Render();
    return true;
}

bool CPageDocument::LButtonDown(int x, int y) {
    if (!m_doc) return false;
    litehtml::position::vector boxes;
    if (!m_doc->on_lbutton_down(x, y, x, y, boxes)) return false;
    Render();
    return true;
}

bool CPageDocument::LButtonUp(int x, int y) {
    if (!m_doc) return false;
    litehtml::position::vector boxes;
    if (!m_doc->on_lbutton_up(x, y, x, y, boxes)) return false;
    Render();
    return true;
}

std::vector<uint32_t> CPageDocument::ElementsAt(int x, int y) const {
    std::vector<uint32_t> chain;
    if (!m_doc || !m_doc->root()) return chain;
    litehtml::element::ptr el = m_doc->root()->get_element_by_point(x, y, x, y);
    // The innermost element of the layout that still lives in the DOM; from there the
    // DOM's own parents, which are what scripts and handlers know.
    const CPageNode* node = nullptr;
    // Layout elements without a serial are passed over, and so are those whose DOM node was
    // removed since the last layout, for which FromSerial gives null.
    for (; el && node == nullptr; el = el->parent()) {
        const char* serial = el->get_attr(CPageDom::kSerialAttribute);
        if (serial != nullptr) node = m_dom.FromSerial(static_cast<uint32_t>(std::strtoul(serial, nullptr, 10)));
    }
    for (; node != nullptr; node = node->parent) {
        if (node->IsElement()) chain.push_back(node->serial);
    }
    return chain;
}
