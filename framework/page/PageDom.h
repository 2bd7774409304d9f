// The document a page's scripts work on: a tree of elements and texts parsed from the
// page's HTML (UTF-8 throughout, as the layout and script engines want it). Scripts change
// it through the few operations below; the layout engine is given a fresh serialisation
// of it whenever it changed (SerializeForLayout), which keeps layout and script state
// from ever pointing at each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CPageNode {
public:
    enum class Kind { Document, Element, Text, Comment };

    Kind kind = Kind::Element;
    std::string name;  // lower-case tag of an element
    std::string text;  // content of a text or comment
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, in page order
    CPageNode* parent = nullptr;
    std::vector<std::unique_ptr<CPageNode>> children;
    uint32_t serial = 0;  // unique within its document, never reused

    bool IsElement() const { return kind == Kind::Element; }
    // The value of attribute name (lower case), or null.
    const std::string* FindAttribute(const std::string& attrName) const;
};

class CPageDom {
public:
    // Nesting deeper than this is cut off when parsing: outside text never gets to
    // drive the recursion of serialising and searching.
    static constexpr int kMaxDepth = 256;
    // Markup whose start tags outrun its end tags by more than this is not parsed at all
    // (an empty document, an emptied element): the parser's own recursion and time grow
    // with the depth, and far below where they fail no page nests anything.
    static constexpr size_t kMaxMarkupNesting = 4096;
    // The name of the attribute that carries a node's serial into the layout engine.
    static constexpr const char* kSerialAttribute = "data-qpx-serial";

    CPageDom();
    ~CPageDom();
    CPageDom(const CPageDom&) = delete;
    CPageDom& operator=(const CPageDom&) = delete;

    // Replaces the whole document by the parse of html (never fails: HTML parsing
    // recovers from anything).
    void ParseDocument(const std::string& html);

    const CPageNode* Root() const { return m_root.get(); }
    // The first element in document order whose id equals id ignoring ASCII case.
    CPageNode* FindById(const std::string& id) const;
    // Elements with the tag (lower case; "*" for all) in document order.
    std::vector<CPageNode*> FindByTag(const std::string& tag) const;
    // The node with the serial while it is part of the document; null once removed.
    CPageNode* FromSerial(uint32_t serial) const;
    // The <body> element, or null.
    CPageNode* Body() const;

    // Replaces the children of element by the parse of html as a fragment in its context.
    void SetInnerHtml(CPageNode* element, const std::string& html);
    // Replaces the children of element by one text (no text node for an empty text).
    void SetText(CPageNode* element, const std::string& text);
    std::string GetInnerHtml(const CPageNode* node) const;
    static std::string GetText(const CPageNode* node);

    void SetAttribute(CPageNode* element, const std::string& name, const std::string& value);
    void RemoveAttribute(CPageNode* element, const std::string& name);
    // One property of the element's style attribute (CSS name, "background-color").
    static std::string GetStyleProperty(const CPageNode* element, const std::string& property);
    // Sets or, for an empty value, removes one property of the style attribute.
    void SetStyleProperty(CPageNode* element, const std::string& property, const std::string& value);

    // Grows with every change; the layout compares it with the version it was built from.
    uint64_t Version() const { return m_version; }

    // The document as HTML for the layout engine: every element carries its serial,
    // scripts, style sheets and links are left out (styles reach layout parsed, apart).
    std::string SerializeForLayout() const;

    // Text escaping for markup (&, <, >, and quotes in attribute values).
    static void AppendEscaped(std::string& out, const std::string& text, bool attribute);

private:
    std::unique_ptr<CPageNode> NewNode(CPageNode::Kind kind);
    void Register(CPageNode* node);
    void Unregister(CPageNode* node);
    void RemoveChildren(CPageNode* element);
    void AppendParsed(CPageNode* parent, const void* gumboNode, int depth);
    void Changed() { ++m_version; }
    static void Serialize(std::string& out, const CPageNode* node, bool forLayout);

    std::unique_ptr<CPageNode> m_root;
    std::unordered_map<uint32_t, CPageNode*> m_bySerial;
    uint32_t m_nextSerial = 1;
    uint64_t m_version = 1;
};
