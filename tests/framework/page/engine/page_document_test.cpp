/*
 * Runs whole documents through loading, scripting, layout and drawing, then checks pixels,
 * hit-test chains and layout counts. Each test builds its own host and document, filled either
 * from a page resource of the test module or from markup given inline. Canvas brings the layout up
 * to date and paints into a memory bitmap, whose pixels the tests read directly. Sampled positions
 * and colours therefore depend on the test page's own geometry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/page/PageDocument.h"
#include "tests/framework/page/page_test_support.h"

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 380;

// Meets the document's need for a host and merely keeps the anchor URLs in order. Tests declare it
// before the document that holds its address, so it is destroyed after it.
class NoHost : public IPageContainerHost {
public:
    void OnPageAnchorClick(const std::string& url) override { clicked.push_back(url); }
    std::vector<std::string> clicked;
};

// Draws the document into a memory bitmap and answers pixels of it.
class Canvas {
public:
    // The pixel pointer leads into memory that belongs to the bitmap, so it is valid only while
    // the bitmap lives.
    Canvas() {
        BITMAPINFO bi = pagetest::TopDownDibInfo(kWidth, kHeight);
        void* bits = nullptr;
        m_bitmap.Reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<const DWORD*>(bits);
        m_dc.Reset(::CreateCompatibleDC(nullptr));
        ::SelectObject(m_dc.Get(), m_bitmap.Get());
    }
    // Layout has to come first so that script changes made since the last drawing show. The flush
    // at the end completes batched GDI work before the bits are read from memory.
    void Draw(CPageDocument& doc) {
        doc.UpdateLayout();
        RECT rc{0, 0, kWidth, kHeight};
        doc.Draw(m_dc.Get(), rc);
        ::GdiFlush();
    }
    // The ink of one row band, as a string of dark/light marks: equal bands drew the same.
    std::string Ink(int top, int bottom, int width) const {
        // Only the red channel decides, which suits black text on white; a pure red pixel would
        // count as light. Rows follow each other without separators, so Ink(0, 24, 120) gives 2880
        // marks, and only bands of equal size can be compared.
        std::string marks;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < width; ++x) marks += GetRValue(Pixel(x, y)) < 128 ? '#' : '.';
        }
        return marks;
    }
    COLORREF Pixel(int x, int y) const {
        // Rows run from the top with no padding, so point (12, 12) is index 12 * 560 + 12 = 6732.
        // There is no range check; callers must stay inside 560 by 380.
        const DWORD p = m_bits[y * kWidth + x];
        // The bitmap keeps red in the high byte and COLORREF keeps it in the low one, so the
        // channels are repacked: 0xFF8000 becomes RGB(255, 128, 0).
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }

private:
    // Members are destroyed in reverse order, so the device context goes before the bitmap that is
    // selected into it.
    UniqueBitmap m_bitmap;
    UniqueCreatedDc m_dc;
    const DWORD* m_bits = nullptr;
};

// Compares channel by channel with the limit included: at tolerance 12, 200 matches 212 but not
// 213.
bool Near(COLORREF a, COLORREF b, int tolerance = 12) {
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

}  // namespace

TEST(PageDocument, LoadsStylesScriptsAndImagesFromResources) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    ASSERT_TRUE(doc.Load(101, kWidth, kHeight));
    // strings.js ran before the inline script and saw the whole body.
    EXPECT_NE(doc.Dom().FindById("s36"), nullptr);
    EXPECT_EQ(CPageDom::GetStyleProperty(doc.Dom().FindById("scriptbox"), "display"), "block");
    EXPECT_EQ(doc.Container().DecodedImageCount(), 3u);

    Canvas canvas;
    canvas.Draw(doc);
    EXPECT_TRUE(Near(canvas.Pixel(12, 12), RGB(0, 0, 200)));     // the styled headline box
    EXPECT_TRUE(Near(canvas.Pixel(250, 30), RGB(255, 128, 0)));  // shown by strings.js
    EXPECT_TRUE(Near(canvas.Pixel(320, 25), RGB(220, 0, 0)));    // PNG, opaque part
    // Half of 220 plus half of 255 is 237.5 for red; the zero channels come to 127.5.
    EXPECT_TRUE(Near(canvas.Pixel(320, 45), RGB(237, 127, 127), 16));  // PNG, half transparent over white
    EXPECT_TRUE(Near(canvas.Pixel(360, 35), RGB(0, 0, 230), 16));      // JPEG
    EXPECT_TRUE(Near(canvas.Pixel(400, 35), RGB(0, 200, 0)));          // GIF, first frame
    EXPECT_TRUE(Near(canvas.Pixel(540, 370), RGB(255, 255, 255), 0));  // nothing drawn: white
}

TEST(PageDocument, MissingPageLoadsEmptyAndStaysUsable) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    EXPECT_FALSE(doc.Load(999, kWidth, kHeight));
    // With no page there is no such function, so the call must report false rather than fail
    // harder.
    EXPECT_FALSE(doc.Script().Call("setlanguage", {"en"}));
    Canvas canvas;
    canvas.Draw(doc);
    EXPECT_TRUE(Near(canvas.Pixel(10, 10), RGB(255, 255, 255), 0));
}

TEST(PageDocument, ManyChangesCostOneLayout) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    ASSERT_TRUE(doc.Load(101, kWidth, kHeight));
    // Loading may already have laid the page out, so the test counts from here instead of from
    // zero.
    const unsigned before = doc.LayoutCount();
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(doc.Script().Call("updatePath", {"HKLM\\Software\\Key" + std::to_string(i), "1", "0"}));
    }
    EXPECT_EQ(doc.LayoutCount(), before);
    // The first update does the work for all 500 changes and says so; the second finds nothing
    // pending and returns false.
    EXPECT_TRUE(doc.UpdateLayout());
    EXPECT_FALSE(doc.UpdateLayout());
    EXPECT_EQ(doc.LayoutCount(), before + 1);
}

TEST(PageDocument, ImageSwapAndDisplayChangesShowAfterLayout) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    ASSERT_TRUE(doc.Load(101, kWidth, kHeight));
    Canvas canvas;
    ASSERT_TRUE(doc.Script().Call("SwapImage", {"blue.jpg"}));
    ASSERT_TRUE(doc.Script().Call("HideTitle", {}));
    canvas.Draw(doc);
    // This is the spot where the load test finds the opaque red PNG, now covered by the blue JPEG.
    EXPECT_TRUE(Near(canvas.Pixel(320, 25), RGB(0, 0, 230), 16));
    EXPECT_TRUE(Near(canvas.Pixel(12, 12), RGB(255, 255, 255), 0));
}

TEST(PageDocument, HitTestingFindsTheInnermostElementAndItsAncestors) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    ASSERT_TRUE(doc.Load(101, kWidth, kHeight));
    // The chain holds node serials, innermost element first.
    const std::vector<uint32_t> chain = doc.ElementsAt(40, 225);  // inside #middle's text
    ASSERT_GE(chain.size(), 3u);
    std::vector<std::string> ids;
    for (uint32_t s : chain) {
        // Elements without an id are skipped, so the list can be inner, middle, outer or deep,
        // inner, middle, outer. Checking from the end works for both.
        const std::string* id = doc.Dom().FromSerial(s)->FindAttribute("id");
        if (id != nullptr) ids.push_back(*id);
    }
    ASSERT_GE(ids.size(), 3u);
    EXPECT_TRUE(ids[0] == "inner" || ids[0] == "deep") << ids[0];
    EXPECT_EQ(ids[ids.size() - 2], "middle");
    EXPECT_EQ(ids.back(), "outer");
}

TEST(PageDocument, ScriptsThePageFontLacksAreDrawnWithAStandInFont) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    // Tahoma has no Greek or Hebrew in every installation; a private-use character has a
    // glyph in no font and shows what a missing glyph looks like.
    doc.LoadHtml(
        "<body style='margin: 0; font-family: Tahoma; font-size: 16px'>"
        "<div style='position: absolute; top: 0px'>\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80</div>"
        "<div style='position: absolute; top: 30px'>\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4</div>"
        "<div style='position: absolute; top: 60px'>\xD7\x90\xD7\x91\xD7\x92\xD7\x93</div>"
        "<div style='position: absolute; top: 90px'>\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD</div></body>",
        kWidth, kHeight);
    Canvas canvas;
    canvas.Draw(doc);
    // This band holds four characters without a glyph, as many as each band below, so a script
    // drawn as missing glyphs would leave the same ink.
    const std::string missing = canvas.Ink(0, 24, 120);
    for (int top : {30, 60, 90}) {
        const std::string ink = canvas.Ink(top, top + 24, 120);
        // Some ink is required too, since a blank band would also differ from the missing-glyph
        // one.
        EXPECT_NE(ink.find('#'), std::string::npos) << top;
        EXPECT_NE(ink, missing) << "drawn as missing glyphs at " << top;
    }
}

TEST(PageDocument, DeeplyNestedMarkupIsLaidOutAndDrawn) {
    NoHost host;
    CPageDocument doc(::GetModuleHandleW(nullptr), &host);
    std::string html = "<body>";
    // No div is closed, so each one nests inside the one before.
    for (int i = 0; i < 2000; ++i) html += "<div style='padding-left: 1px'>";
    html += "deep";
    doc.LoadHtml(html, kWidth, kHeight);
    Canvas canvas;
    canvas.Draw(doc);
    EXPECT_GE(doc.LayoutCount(), 1u);
}
