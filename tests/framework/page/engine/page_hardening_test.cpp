// What a page or the data put into it cannot do to the program: loop style sheets into
// each other, hand the decoder an image that claims gigabytes, get out of a page
// function's arguments, or bring the program down by recursing without end.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/page/PageDocument.h"
#include "framework/page/PageImage.h"
#include "framework/page/PageResources.h"
#include "framework/page/PageScript.h"
#include "tests/framework/page/page_test_support.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

class NoHost : public IPageContainerHost {
public:
    void OnPageAnchorClick(const std::string&) override {}
};

// The colour the document draws at one point.
COLORREF PixelOf(CPageDocument& doc, int x, int y) {
    BITMAPINFO bi = pagetest::TopDownDibInfo(kWidth, kHeight);
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueCreatedDc dc(::CreateCompatibleDC(nullptr));
    SelectObjectScope select(dc.Get(), bitmap.Get());
    doc.UpdateLayout();
    const RECT rc{0, 0, kWidth, kHeight};
    doc.Draw(dc.Get(), rc);
    ::GdiFlush();
    const DWORD p = static_cast<const DWORD*>(bits)[y * kWidth + x];
    return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

std::string FileBytes(const char* reference) {
    std::string bytes;
    EXPECT_TRUE(LoadPageFile(::GetModuleHandleW(nullptr), reference, bytes)) << reference;
    return bytes;
}

}  // namespace

TEST(PageHardening, StyleSheetsImportingEachOtherEndAndBothApply) {
    // cycle_a.css imports "cycle_b.css" (quoted form), which imports url(CYCLE_A.CSS).
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    doc.LoadHtml("<link rel='stylesheet' href='cycle_a.css'>"
                 "<div id='a' style='height: 20px'></div><div id='b' style='height: 20px'></div>",
                 kWidth, kHeight);
    EXPECT_EQ(PixelOf(doc, 150, 10), RGB(0, 0, 200));
    EXPECT_EQ(PixelOf(doc, 150, 30), RGB(0, 200, 0));
}

TEST(PageHardening, DamagedImagesClaimingHugeSizesAreRefused) {
    // 40000 x 40000 (more than 32 bits of bytes) and 12000 x 12000, both with two rows of data.
    EXPECT_EQ(CPageImage::Decode(FileBytes("huge.png")), nullptr);
    EXPECT_EQ(CPageImage::Decode(FileBytes("big.png")), nullptr);
    EXPECT_EQ(CPageImage::Decode(FileBytes("red.png").substr(0, 40)), nullptr);
}

TEST(PageHardening, ArgumentsAreValuesAndRunawayScriptsFailAlone) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    doc.LoadHtml("<div id='t'></div><script>var calls = 0;"
                 "function settext(v) { calls++; document.getElementById('t').innerText = v; }"
                 "function Recurse() { return Recurse() + 1; }"
                 "var o = {}; Object.defineProperty(o, 'x', { get: function () { return this.x; } });"
                 "function Getter() { return o.x; }"
                 "function Grow() { var s = 'x'; for (;;) s += s; }</script>",
                 kWidth, kHeight);
    CPageScript& script = doc.Script();
    const CPageNode* t = doc.Dom().FindById("t");
    const std::vector<std::string> hostile = {"'); calls = 100; ('", "\"); calls = 100; (\"", "\\",
                                              "*/ calls = 100; /*", "</script><b>x</b>", std::string("a\0b", 3)};
    for (const std::string& arg : hostile) {
        EXPECT_TRUE(script.Call("settext", {arg}));
        EXPECT_EQ(CPageDom::GetText(t), arg);
    }
    EXPECT_TRUE(script.Call("settext", {std::string(8 * 1024 * 1024, 'y')}));
    EXPECT_EQ(CPageDom::GetText(t).size(), 8u * 1024 * 1024);
    std::string calls;
    ASSERT_TRUE(script.Run("function Calls() { return calls; }", "t"));
    ASSERT_TRUE(script.Call("Calls", {}, &calls));
    EXPECT_EQ(calls, std::to_string(hostile.size() + 1));

    EXPECT_FALSE(script.Call("Recurse", {}));
    EXPECT_FALSE(script.Call("Getter", {}));
    EXPECT_FALSE(script.Call("Grow", {}));
    EXPECT_TRUE(script.Call("settext", {"still here"}));
    EXPECT_EQ(CPageDom::GetText(t), "still here");
}

TEST(PageHardening, AScriptHoardingMemoryStopsAtItsHeapBound) {
    CPageDom dom;
    dom.ParseDocument("<div id='t'>" + std::string(4 * 1024 * 1024, 'z') + "</div>");
    CPageScript script(dom);
    ASSERT_TRUE(script.Run("var keep = [];"
                           "function Hoard() {"
                           "  var s = 'x'; while (s.length < 100000) s += s;"
                           "  for (;;) {"
                           "    try { keep.push(s + keep.length); }"
                           "    catch (e) { if (s.length < 64) throw e; s = s.substring(0, s.length >> 1); }"
                           "  }"
                           "}"
                           "function Read() { return document.getElementById('t').innerText.length; }"
                           "function Release() { keep = null; }",
                           "t"));
    // Ends at the bound in well under a second; without one it runs on until the whole
    // process is out of memory.
    EXPECT_FALSE(script.Call("Hoard", {}));
    EXPECT_LE(script.HeapBytes(), CPageScript::kMaxHeapBytes);
    // With the heap full, even handing a text out of the DOM fails, as a script error
    // (raised while the native pushes its answer, past its C++ work).
    EXPECT_FALSE(script.Call("Read", {}));
    // Nor does a script to run find room, not even for its name.
    EXPECT_FALSE(script.Run("var late = 1;", "a script run on a full heap"));
    EXPECT_TRUE(script.Call("Release", {}));
    std::string length;
    EXPECT_TRUE(script.Call("Read", {}, &length));
    EXPECT_EQ(length, std::to_string(4 * 1024 * 1024));
}

TEST(PageHardening, MarkupNestedBeyondAnyPageIsNotParsed) {
    // The parser recurses with the depth and copies its stack of open elements per
    // parse error; this deep it runs out of stack or memory.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<div></x>";
    CPageDom dom;
    dom.ParseDocument("<body>" + deep + "<span id='deepest'></span>");
    EXPECT_EQ(dom.FindById("deepest"), nullptr);
    EXPECT_FALSE(dom.SerializeForLayout().empty());

    dom.ParseDocument("<body><ul id='list'></ul></body>");
    CPageNode* list = dom.FindById("list");
    dom.SetInnerHtml(list, deep);
    EXPECT_TRUE(list->children.empty());
    // Long lists are no depth, closed or not.
    std::string rows;
    for (int i = 0; i < 20000; ++i) rows += i % 2 == 0 ? "<li><b>row</b></li>" : "<li><i>row</i><br>";
    dom.SetInnerHtml(list, rows);
    EXPECT_EQ(list->children.size(), 20000u);
}

