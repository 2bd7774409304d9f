/*
 * Owns the page's node tree: gumbo parses the text, AppendParsed copies the result into nodes that
 * belong to their parent's children list, and gumbo's own tree is then freed. Each node gets a
 * serial when it is made, and m_bySerial maps serials to the nodes still in the tree, so the
 * holder of a serial can find out that its node is gone. Edits to the tree or its attributes end
 * in Changed(), so that a layout built earlier can be told to be out of date. Serialize turns the
 * tree back into HTML, either plain or with serials for layout.
 */
#include "framework/page/PageDom.h"

#include <cstring>

#include "gumbo.h"

namespace {

// Only A to Z change, whatever the locale; the bytes of multibyte UTF-8 characters pass through
// untouched.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string AsciiLowerString(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

std::string TrimAscii(const std::string& s) {
    const char* ws = " \t\r\n\f";
    const size_t b = s.find_first_not_of(ws);
    // Text of nothing but white space ends here; substr with npos as its start would throw.
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Elements with no end tag.
bool IsVoidElement(const std::string& tag) {
    static const char* const kVoid[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* v : kVoid) {
        if (tag == v) return true;
    }
    return false;
}

// Elements whose content reaches layout by other roads, or never.
bool IsLeftOutOfLayout(const std::string& tag) {
    return tag == "script" || tag == "style" || tag == "link" || tag == "noscript" || tag == "template";
}

// Style attribute text split into (property, value) pairs, property lower case.
std::vector<std::pair<std::string, std::string>> ParseStyle(const std::string& style) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    // Runs once even for empty text, which yields no pair. After the last item pos becomes size +
    // 1, which ends the loop. "Color: Red; width:5px" gives (color, Red) and (width, 5px): names
    // are lowered, values keep their case.
    while (pos <= style.size()) {
        size_t end = style.find(';', pos);
        if (end == std::string::npos) end = style.size();
        const std::string item = style.substr(pos, end - pos);
        // Only the first colon separates name and value; later ones stay in the value. An item
        // without a colon is dropped.
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
            std::string prop = AsciiLowerString(TrimAscii(item.substr(0, colon)));
            std::string value = TrimAscii(item.substr(colon + 1));
            if (!prop.empty()) out.emplace_back(std::move(prop), std::move(value));
        }
        pos = end + 1;
    }
    return out;
}

// Whether markup nests no deeper than bound, judged from its tags alone. An end tag
// closes the open element it names when that is one of the innermost few (the parser
// ignores end tags of nothing open); void elements, and elements that close their open
// namesake (li, p, td, ...), add no depth. Errs towards deeper; linear in the text.
bool NestsWithin(const std::string& html, size_t bound) {
    static const char* const kClosesItsNamesake[] = {"li", "p", "td", "th", "tr", "option", "dt", "dd"};
    // Limits the search for each end tag to eight entries, which keeps the whole scan linear. An
    // end tag whose element lies further out closes nothing, so the depth is overestimated, not
    // underestimated.
    constexpr size_t kEndTagReach = 8;
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    std::vector<std::string> open;
    const size_t size = html.size();
    for (size_t i = 0; i + 1 < size; ++i) {
        if (html[i] != '<') continue;
        const bool endTag = html[i + 1] == '/';
        const size_t start = i + (endTag ? 2 : 1);
        size_t end = start;
        while (end < size && isNameChar(html[end])) ++end;
        // No letter or digit follows, as with a comment or doctype. Scanning goes on right behind
        // it, so tags inside comments or script text are counted too.
        if (end == start) continue;
        const std::string tag = AsciiLowerString(html.substr(start, end - start));
        i = end - 1;
        if (endTag) {
            for (size_t k = 0; k < kEndTagReach && k < open.size(); ++k) {
                if (open[open.size() - 1 - k] == tag) {
                    // Elements opened inside the closed one go with it: with div, b, i open, an
                    // end tag for b is found at k = 1 and the list shrinks to 3 - 1 - 1 = 1 entry,
                    // div.
                    open.resize(open.size() - 1 - k);
                    break;
                }
            }
            continue;
        }
        bool nests = !IsVoidElement(tag);
        for (const char* t : kClosesItsNamesake) {
            if (tag == t) nests = false;
        }
        if (!nests) continue;
        open.push_back(tag);
        // With a bound of 3 the fourth open element ends the scan; exactly three are still
        // accepted.
        if (open.size() > bound) return false;
    }
    return true;
}

// The parser's options for every parse here. No parse errors are kept: nothing reads
// them, and each one copies the stack of open elements, which deep markup turns into
// memory quadratic in its depth.
GumboOptions ParseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

}  // namespace

// The comparison is exact and stored names are lower case, so callers pass lower case. The pointer
// leads into the attribute list and holds only until that list changes or the node goes.
const std::string* CPageNode::FindAttribute(const std::string& attrName) const {
    for (const auto& a : attributes) {
        if (a.first == attrName) return &a.second;
    }
    return nullptr;
}

// Even empty text gives a root with html, head and body, so the tree is usable before any page is
// loaded.
CPageDom::CPageDom() { ParseDocument(std::string()); }

CPageDom::~CPageDom() = default;

std::unique_ptr<CPageNode> CPageDom::NewNode(CPageNode::Kind kind) {
    auto node = std::make_unique<CPageNode>();
    node->kind = kind;
    // The counter is not restarted by ParseDocument, so a serial kept from the previous page does
    // not find a node of the new one.
    node->serial = m_nextSerial++;
    return node;
}

void CPageDom::Register(CPageNode* node) { m_bySerial[node->serial] = node; }

void CPageDom::Unregister(CPageNode* node) {
    // Iterative: a removed subtree may be as deep as the parse allowed.
    std::vector<CPageNode*> stack{node};
    while (!stack.empty()) {
        CPageNode* n = stack.back();
        stack.pop_back();
        m_bySerial.erase(n->serial);
        for (auto& c : n->children) stack.push_back(c.get());
    }
}

void CPageDom::RemoveChildren(CPageNode* element) {
    // The serials must go first: clear() destroys the nodes, and m_bySerial would keep pointers to
    // them.
    for (auto& c : element->children) Unregister(c.get());
    element->children.clear();
}

void CPageDom::AppendParsed(CPageNode* parent, const void* gumboNode, int depth) {
    const auto* g = static_cast<const GumboNode*>(gumboNode);
    // Anything deeper is dropped with its whole subtree. This bounds the recursion here, in
    // Serialize and in the destruction of nested nodes.
    if (depth > kMaxDepth) return;
    std::unique_ptr<CPageNode> node;
    switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            node = NewNode(CPageNode::Kind::Element);
            const GumboElement& el = g->v.element;
            if (el.tag != GUMBO_TAG_UNKNOWN) {
                node->name = gumbo_normalized_tagname(el.tag);
            } else if (el.original_tag.data != nullptr && el.original_tag.length > 0) {
                // For a tag gumbo does not know, original_tag covers the whole start tag in the
                // source text; the call narrows the piece to the name. If there is no such text
                // either, the name stays empty and Serialize leaves the element out.
                GumboStringPiece piece = el.original_tag;
                gumbo_tag_from_original_text(&piece);
                node->name = AsciiLowerString(std::string(piece.data, piece.length));
            }
            for (unsigned i = 0; i < el.attributes.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
                node->attributes.emplace_back(AsciiLowerString(a->name), a->value);
            }
            // Taken before the move below empties node. The element joins the tree before its
            // children are copied, so they get a parent that is already in place.
            CPageNode* raw = node.get();
            node->parent = parent;
            Register(raw);
            parent->children.push_back(std::move(node));
            for (unsigned i = 0; i < el.children.length; ++i) AppendParsed(raw, el.children.data[i], depth + 1);
            return;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            node = NewNode(CPageNode::Kind::Text);
            node->text = g->v.text.text;
            break;
        case GUMBO_NODE_COMMENT:
            node = NewNode(CPageNode::Kind::Comment);
            node->text = g->v.text.text;
            break;
        default:
            return;
    }
    node->parent = parent;
    Register(node.get());
    parent->children.push_back(std::move(node));
}

void CPageDom::ParseDocument(const std::string& html) {
    // The map points into the old tree, which the next line destroys. Node pointers held elsewhere
    // end with it too; serials can still be asked for and give null.
    m_bySerial.clear();
    m_root = NewNode(CPageNode::Kind::Document);
    Register(m_root.get());
    const GumboOptions options = ParseOptions();
    static const std::string kNothing;
    // Markup nested too deeply is replaced by an empty page before gumbo sees it. Both choices are
    // const strings that outlive the parse, so the reference binds without a copy.
    const std::string& text = NestsWithin(html, kMaxMarkupNesting) ? html : kNothing;
    GumboOutput* out = gumbo_parse_with_options(&options, text.data(), text.size());
    if (out != nullptr) {
        // The root is the html element, at depth 1 below the document node. What stands beside it
        // in gumbo's document, such as the doctype, is not copied.
        if (out->root != nullptr) AppendParsed(m_root.get(), out->root, 1);
        gumbo_destroy_output(&options, out);
    }
    Changed();
}

void CPageDom::SetInnerHtml(CPageNode* element, const std::string& html) {
    if (element == nullptr || !element->IsElement()) return;
    // The old children go whatever comes next: empty text, or markup refused for its nesting,
    // leaves the element empty.
    RemoveChildren(element);
    if (!html.empty() && NestsWithin(html, kMaxMarkupNesting)) {
        GumboOptions options = ParseOptions();
        GumboTag context = gumbo_tag_enum(element->name.c_str());
        // The context decides which tags the parser accepts: a tr start tag is kept inside tbody
        // but ignored inside div. Names gumbo does not know are treated like div.
        if (context == GUMBO_TAG_UNKNOWN || context == GUMBO_TAG_LAST) context = GUMBO_TAG_DIV;
        options.fragment_context = context;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        GumboOutput* out = gumbo_parse_with_options(&options, html.data(), html.size());
        if (out != nullptr) {
            int depth = 1;
            // Counts the element and its ancestors, so that kMaxDepth limits the whole tree, not
            // just this fragment; otherwise repeated calls on inner elements could deepen it
            // without end. For body the loop passes body, html and the document and gives 4.
            for (const CPageNode* p = element; p != nullptr; p = p->parent) ++depth;
            if (out->root != nullptr && out->root->type == GUMBO_NODE_ELEMENT) {
                // The fragment's root is a wrapper made by the parser; only its children belong to
                // the element.
                const GumboVector& kids = out->root->v.element.children;
                for (unsigned i = 0; i < kids.length; ++i) AppendParsed(element, kids.data[i], depth);
            }
            gumbo_destroy_output(&options, out);
        }
    }
    Changed();
}

void CPageDom::SetText(CPageNode* element, const std::string& text) {
    if (element == nullptr || !element->IsElement()) return;
    RemoveChildren(element);
    // Empty text leaves the element without children rather than with an empty text node. The text
    // is stored as given; escaping happens in Serialize.
    if (!text.empty()) {
        auto node = NewNode(CPageNode::Kind::Text);
        node->text = text;
        node->parent = element;
        Register(node.get());
        element->children.push_back(std::move(node));
    }
    Changed();
}

CPageNode* CPageDom::FindById(const std::string& id) const {
    std::vector<CPageNode*> stack{m_root.get()};
    while (!stack.empty()) {
        CPageNode* n = stack.back();
        stack.pop_back();
        if (n->IsElement()) {
            const std::string* v = n->FindAttribute("id");
            // Ids match without regard to ASCII case, and with duplicates the first in document
            // order wins.
            if (v != nullptr && EqualsAsciiNoCase(*v, id)) return n;
        }
        // Pushed in reverse so that the first child is popped first, which makes this walk follow
        // document order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

std::vector<CPageNode*> CPageDom::FindByTag(const std::string& tag) const {
    std::vector<CPageNode*> found;
    const std::string want = AsciiLowerString(tag);
    std::vector<CPageNode*> stack{m_root.get()};
    while (!stack.empty()) {
        CPageNode* n = stack.back();
        stack.pop_back();
        // A star matches every element; text, comments and the document node never match.
        if (n->IsElement() && (want == "*" || n->name == want)) found.push_back(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return found;
}

CPageNode* CPageDom::FromSerial(uint32_t serial) const {
    auto it = m_bySerial.find(serial);
    return it == m_bySerial.end() ? nullptr : it->second;
}

CPageNode* CPageDom::Body() const {
    std::vector<CPageNode*> bodies = FindByTag("body");
    return bodies.empty() ? nullptr : bodies.front();
}

std::string CPageDom::GetInnerHtml(const CPageNode* node) const {
    std::string out;
    if (node == nullptr) return out;
    // Only the children are written, without the element's own tags. Scripts, styles and comments
    // are included, and no serials are added.
    for (const auto& c : node->children) Serialize(out, c.get(), false);
    return out;
}

std::string CPageDom::GetText(const CPageNode* node) {
    std::string out;
    if (node == nullptr) return out;
    std::vector<const CPageNode*> stack{node};
    while (!stack.empty()) {
        const CPageNode* n = stack.back();
        stack.pop_back();
        if (n->kind == CPageNode::Kind::Text) out += n->text;
        if (n->IsElement() && (n->name == "script" || n->name == "style")) {
            // Script and style text is no visible text of an enclosing element, but asking for
            // such an element itself must return it: that is how style sheets and inline scripts
            // are read.
            if (n != node) continue;
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

void CPageDom::SetAttribute(CPageNode* element, const std::string& name, const std::string& value) {
    if (element == nullptr || !element->IsElement() || name.empty()) return;
    const std::string key = AsciiLowerString(name);
    for (auto& a : element->attributes) {
        if (a.first == key) {
            // Writing the value already there does not count as a change, so a script repeating
            // itself causes no new layout.
            if (a.second != value) {
                a.second = value;
                Changed();
            }
            return;
        }
    }
    element->attributes.emplace_back(key, value);
    Changed();
}

void CPageDom::RemoveAttribute(CPageNode* element, const std::string& name) {
    if (element == nullptr) return;
    const std::string key = AsciiLowerString(name);
    for (auto it = element->attributes.begin(); it != element->attributes.end(); ++it) {
        if (it->first == key) {
            element->attributes.erase(it);
            Changed();
            return;
        }
    }
}

std::string CPageDom::GetStyleProperty(const CPageNode* element, const std::string& property) {
    if (element == nullptr) return std::string();
    const std::string* style = element->FindAttribute("style");
    if (style == nullptr) return std::string();
    const std::string key = AsciiLowerString(property);
    std::string value;
    for (const auto& p : ParseStyle(*style)) {
        if (p.first == key) value = p.second;  // the last declaration wins, as in CSS
    }
    return value;
}

void CPageDom::SetStyleProperty(CPageNode* element, const std::string& property, const std::string& value) {
    if (element == nullptr || !element->IsElement()) return;
    const std::string key = AsciiLowerString(TrimAscii(property));
    // Any of these characters in a name would break the text built below into other declarations.
    if (key.empty() || key.find_first_of(";:{}") != std::string::npos) return;
    // A value cannot close the declaration and start another one.
    std::string clean = TrimAscii(value);
    if (clean.find_first_of(";{}") != std::string::npos) return;
    const std::string* style = element->FindAttribute("style");
    auto props = style != nullptr ? ParseStyle(*style) : std::vector<std::pair<std::string, std::string>>();
    bool placed = false;
    // The first declaration of the property takes the new value in place and later ones are
    // erased: setting color to green in "color: red; width: 1px; color: blue" gives "color: green;
    // width: 1px". An empty value erases them all.
    for (auto it = props.begin(); it != props.end();) {
        if (it->first == key) {
            if (!placed && !clean.empty()) {
                it->second = clean;
                placed = true;
                ++it;
            } else {
                it = props.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!placed && !clean.empty()) props.emplace_back(key, clean);
    std::string text;
    for (const auto& p : props) {
        if (!text.empty()) text += "; ";
        text += p.first + ": " + p.second;
    }
    // Going through SetAttribute means that unchanged text causes no new layout. When the last
    // property goes, the style attribute stays with empty text.
    SetAttribute(element, "style", text);
}

void CPageDom::AppendEscaped(std::string& out, const std::string& text, bool attribute) {
    for (char c : text) {
        switch (c) {
            // Without this, text that spells out an entity would turn into the character it names
            // when parsed again.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                // Serialize puts attribute values in double quotes, so only there would a quote
                // end the value early.
                if (attribute) out += "&quot;"; else out += c;
                break;
            default: out += c; break;
        }
    }
}

void CPageDom::Serialize(std::string& out, const CPageNode* node, bool forLayout) {
    switch (node->kind) {
        case CPageNode::Kind::Document:
            for (const auto& c : node->children) Serialize(out, c.get(), forLayout);
            return;
        case CPageNode::Kind::Text:
            // Script and style texts are raw text in HTML, never escaped.
            if (node->parent != nullptr && node->parent->IsElement() &&
                (node->parent->name == "script" || node->parent->name == "style")) {
                out += node->text;
            } else {
                AppendEscaped(out, node->text, false);
            }
            return;
        case CPageNode::Kind::Comment:
            if (!forLayout) {
                out += "<!--";
                out += node->text;
                out += "-->";
            }
            return;
        case CPageNode::Kind::Element:
            break;
    }
    // An element without a name cannot be written as a tag; its children are left out with it.
    if (node->name.empty()) return;
    if (forLayout && IsLeftOutOfLayout(node->name)) return;
    out += '<';
    out += node->name;
    for (const auto& a : node->attributes) {
        // A page may carry this attribute itself; only the one written below may reach the layout,
        // or ElementsAt could be led to the wrong node.
        if (forLayout && a.first == kSerialAttribute) continue;
        out += ' ';
        out += a.first;
        out += "=\"";
        AppendEscaped(out, a.second, true);
        out += '"';
    }
    if (forLayout) {
        out += ' ';
        out += kSerialAttribute;
        out += "=\"";
        out += std::to_string(node->serial);
        out += '"';
    }
    out += '>';
    // A void element takes no end tag, and children a script may have given it are not written.
    if (IsVoidElement(node->name)) return;
    for (const auto& c : node->children) Serialize(out, c.get(), forLayout);
    out += "</";
    out += node->name;
    out += '>';
}

std::string CPageDom::SerializeForLayout() const {
    std::string out;
    out.reserve(4096);
    Serialize(out, m_root.get(), true);
    return out;
}
