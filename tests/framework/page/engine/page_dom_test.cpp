/*
 * Checks the DOM on its own, without a document or drawing: lookup, replacing content, style
 * editing, the depth limit and the markup it hands to layout. The later tests cover the helpers
 * around it, which map page references to resource names, load resources, convert their text to
 * UTF-8 and escape HTML. Most DOM tests parse a small page, change it through the DOM and read the
 * result back as text or attributes.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/page/HtmlEscape.h"
#include "framework/page/PageDom.h"
#include "framework/page/PageResources.h"

TEST(PageDom, FindsElementsByIdIgnoringCaseInDocumentOrder) {
    CPageDom dom;
    dom.ParseDocument("<body><div id='First'>a</div><p id='first'>b</p><span id='Other'></span></body>");
    // Both the div and the paragraph match when case is ignored; the div wins because it comes
    // first.
    CPageNode* node = dom.FindById("FIRST");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "div");
    EXPECT_EQ(dom.FindById("other")->name, "span");
    EXPECT_EQ(dom.FindById("missing"), nullptr);
}

TEST(PageDom, InnerHtmlReplacesChildrenAndRemovedNodesAreGone) {
    CPageDom dom;
    dom.ParseDocument("<body><div id='host'><b id='old'>x</b></div></body>");
    CPageNode* host = dom.FindById("host");
    // The serial is kept instead of the pointer, because the node does not survive the
    // replacement. A stale serial can be looked up and yields null.
    const uint32_t oldSerial = dom.FindById("old")->serial;
    const uint64_t version = dom.Version();
    dom.SetInnerHtml(host, "one<br><i id='new'>two</i>");
    EXPECT_GT(dom.Version(), version);
    EXPECT_EQ(dom.FromSerial(oldSerial), nullptr);
    EXPECT_EQ(dom.FindById("old"), nullptr);
    ASSERT_NE(dom.FindById("new"), nullptr);
    // Markup is written afresh from the tree, so single quotes come back as double ones. The line
    // break adds nothing to the plain text.
    EXPECT_EQ(dom.GetInnerHtml(host), "one<br><i id=\"new\">two</i>");
    EXPECT_EQ(CPageDom::GetText(host), "onetwo");
}

TEST(PageDom, FragmentsParseInTheirElementsContext) {
    CPageDom dom;
    dom.ParseDocument("<body><table><tbody><tr id='row'></tr></tbody></table></body>");
    // A cell tag means something only inside a row; parsed as body content, the tag would be
    // dropped and no cell found.
    dom.SetInnerHtml(dom.FindById("row"), "<td id='cell'>1</td>");
    ASSERT_NE(dom.FindById("cell"), nullptr);
    EXPECT_EQ(dom.FindById("cell")->parent, dom.FindById("row"));
}

TEST(PageDom, TextIsEscapedWhenSerialisedForLayout) {
    CPageDom dom;
    dom.ParseDocument("<body><div id='t'></div></body>");
    dom.SetText(dom.FindById("t"), "<b>HKLM\\Soft & \"x\"</b>");
    const std::string html = dom.SerializeForLayout();
    // In text only the angle brackets and the ampersand are replaced; quotes stay as they are.
    EXPECT_NE(html.find("&lt;b&gt;HKLM\\Soft &amp; \"x\"&lt;/b&gt;"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(PageDom, LayoutSerialisationLeavesOutScriptsAndStylesAndTagsSerials) {
    CPageDom dom;
    dom.ParseDocument("<head><style>p{}</style><script>var a = '<p>';</script></head><body><p id='p'>x</p></body>");
    const std::string html = dom.SerializeForLayout();
    EXPECT_EQ(html.find("script"), std::string::npos);
    EXPECT_EQ(html.find("<style"), std::string::npos);
    // The serial written into the markup is the one the node carries, so an element in the output
    // can be traced back to its node.
    const std::string serial = std::to_string(dom.FindById("p")->serial);
    EXPECT_NE(html.find(std::string(CPageDom::kSerialAttribute) + "=\"" + serial + "\""), std::string::npos);
}

TEST(PageDom, StylePropertiesAreSetReplacedAndRemoved) {
    CPageDom dom;
    dom.ParseDocument("<body><div id='d' style='color: red; DISPLAY: none'></div></body>");
    CPageNode* d = dom.FindById("d");
    EXPECT_EQ(CPageDom::GetStyleProperty(d, "display"), "none");
    // The property is found whatever its case and replaced in place, under the lower-case name; a
    // property not yet there goes to the end.
    dom.SetStyleProperty(d, "display", "block");
    dom.SetStyleProperty(d, "width", "50%");
    EXPECT_EQ(CPageDom::GetStyleProperty(d, "display"), "block");
    EXPECT_EQ(*d->FindAttribute("style"), "color: red; display: block; width: 50%");
    // An empty value removes the declaration.
    dom.SetStyleProperty(d, "color", "");
    EXPECT_EQ(*d->FindAttribute("style"), "display: block; width: 50%");
    // A value cannot smuggle in another declaration.
    dom.SetStyleProperty(d, "width", "1px; background: url(x)");
    // The whole value is refused, not cut at the semicolon, so the earlier width stays.
    EXPECT_EQ(CPageDom::GetStyleProperty(d, "width"), "50%");
}

TEST(PageDom, NestingBeyondTheDepthLimitIsCutOff) {
    std::string html = "<body>";
    // Going 50 levels past the limit puts the span well inside the part that is cut off.
    for (int i = 0; i < CPageDom::kMaxDepth + 50; ++i) html += "<div>";
    html += "<span id='deepest'>x</span>";
    CPageDom dom;
    dom.ParseDocument(html);
    EXPECT_EQ(dom.FindById("deepest"), nullptr);
    EXPECT_FALSE(dom.SerializeForLayout().empty());

    // The same through innerHTML, counted from where the fragment goes.
    dom.ParseDocument("<body><div id='host'></div></body>");
    std::string fragment;
    for (int i = 0; i < 5000; ++i) fragment += "<b>";
    fragment += "<i id='bottom'>x</i>";
    dom.SetInnerHtml(dom.FindById("host"), fragment);
    EXPECT_EQ(dom.FindById("bottom"), nullptr);
    // Only the fragment is cut; the element receiving it stays in the document.
    EXPECT_NE(dom.FindById("host"), nullptr);
    EXPECT_FALSE(dom.SerializeForLayout().empty());
}

TEST(PageResources, ReferencesMapToUpperCaseNamesAndNothingOutside) {
    // An empty name means the reference is refused. Otherwise query, fragment and folders are
    // dropped and the rest is put in upper case: a\b\Pic.GIF#x gives PIC.GIF.
    const struct {
        const char* reference;
        const wchar_t* name;
    } cases[] = {
        {"images/Info.jpg", L"INFO.JPG"},  {"./strings.js", L"STRINGS.JS"}, {"qpx.css?v=2", L"QPX.CSS"},
        {"a\\b\\Pic.GIF#x", L"PIC.GIF"},   {"http://host/a.png", L""},     {"https://host/a.png", L""},
        {"file:///C:/a.png", L""},         {"res://qpx.exe/A.PNG", L""},   {"C:\\a.png", L""},
        {"\\\\server\\share\\a.png", L""}, {"//host/a.png", L""},          {"", L""},
        {"images/", L""},                  {"javascript:alert(1)", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(PageFileResourceName(c.reference), c.name) << c.reference;
}

TEST(PageResources, PagesAndFilesComeFromTheModule) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    std::string bytes;
    EXPECT_TRUE(LoadPageResource(self, 101, bytes));
    EXPECT_NE(bytes.find("Styled headline"), std::string::npos);
    // The buffer still holds page 101 here, so the next check proves that a failed load empties
    // it.
    EXPECT_FALSE(LoadPageResource(self, 999, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(LoadPageFile(self, "css/Qpx.Css", bytes));
    EXPECT_NE(bytes.find(".headline"), std::string::npos);
    EXPECT_FALSE(LoadPageFile(self, "missing.css", bytes));
}

TEST(PageResources, TextResourcesBecomeUtf8) {
    EXPECT_EQ(PageTextToUtf8("\xEF\xBB\xBFok"), "ok");
    // The length is given because the UTF-16 text contains zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(PageTextToUtf8(std::string("\xFF\xFEo\0k\0", 6)), "ok");
    EXPECT_EQ(PageTextToUtf8("plain"), "plain");
}

TEST(HtmlEscape, MarkupCharactersBecomeReferences) {
    EXPECT_EQ(EscapeHtml(L"<script>a & 'b' \"c\"</script>"),
              L"&lt;script&gt;a &amp; &#39;b&#39; &quot;c&quot;&lt;/script&gt;");
    // Backslashes and characters beyond ASCII pass through unchanged.
    EXPECT_EQ(EscapeHtml(L"HKEY_LOCAL_MACHINE\\Software\\\u00e9"), L"HKEY_LOCAL_MACHINE\\Software\\\u00e9");
}
