#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "framework/page/HtmlEscape.h"
#include "tests/framework/page/dialog/test_screen.h"

using pagetest::Near;
using pagetest::PumpFor;
using pagetest::PumpUntil;
using pagetest::WindowCapture;

namespace {

class HtmlDialogTest : public ::testing::Test {
protected:
    void Open(UINT pageId) {
        screen = std::make_unique<CTestScreen>(pageId);
        ASSERT_TRUE(screen->Create(pagetest::HostWindow()));
        ASSERT_TRUE(PumpUntil([this] { return screen->completeCount > 0; }, 3000));
        PumpFor(20);
    }
    void TearDown() override {
        if (screen && screen->IsWindow()) screen->DestroyWindow();
        screen.reset();
        PumpFor(10);
    }
    CPageView& View() { return *screen->GetDocument(); }
    CPageDom& Dom() { return View().Document()->Dom(); }
    std::string TextOf(const char* id) { return CPageDom::GetText(Dom().FindById(id)); }
    WindowCapture Shown() {
        View().UpdateWindow();
        return WindowCapture(View().GetSafeHwnd());
    }
    void Click(int x, int y) {
        View().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        View().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    std::unique_ptr<CTestScreen> screen;
};

const RECT kText1{10, 130, 300, 148};
const COLORREF kInk = RGB(27, 45, 54);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kGrey = RGB(200, 200, 200);

}  // namespace

TEST_F(HtmlDialogTest, ShowsStyledTextScriptOutputAndImagesFromResources) {
    Open(101);
    const WindowCapture shot = Shown();
    shot.SaveBmp(L"page_screenshot.bmp");
    // The headline box comes from the style sheet resource, white bold text inside it.
    EXPECT_TRUE(Near(shot.Pixel(12, 12), RGB(0, 0, 200)));
    EXPECT_GT(shot.Count(RECT{10, 10, 210, 50}, RGB(255, 255, 255), 60), 40);
    // The orange box is shown by the script resource.
    EXPECT_TRUE(Near(shot.Pixel(250, 30), RGB(255, 128, 0)));
    // Images: PNG (with its half-transparent lower part), JPEG, GIF's first frame.
    EXPECT_TRUE(Near(shot.Pixel(320, 25), RGB(220, 0, 0)));
    EXPECT_TRUE(Near(shot.Pixel(320, 45), RGB(237, 127, 127), 20));
    EXPECT_TRUE(Near(shot.Pixel(360, 35), RGB(0, 0, 230), 20));
    EXPECT_TRUE(Near(shot.Pixel(400, 35), RGB(0, 200, 0)));
    // "setlanguage" from document-complete wrote the language code in ink.
    EXPECT_EQ(TextOf("lang"), "en");
    EXPECT_GT(shot.Count(RECT{10, 110, 60, 128}, kInk, 60), 5);
    // No border, no scroll bars: the page covers the client area, white where empty.
    EXPECT_TRUE(Near(shot.Pixel(pagetest::kPageWidth - 1, 300), RGB(255, 255, 255), 0));
    EXPECT_EQ(::GetWindowLongW(View().GetSafeHwnd(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL | WS_BORDER), 0);
}

TEST_F(HtmlDialogTest, DocumentCompleteComesOnceAndNotBeforeTheLoopRuns) {
    Open(101);
    PumpFor(200);
    EXPECT_EQ(screen->completeCount, 1);
    // The call made in OnInitDialog, before document-complete, failed and changed nothing.
    EXPECT_FALSE(screen->earlyCallResult);
    EXPECT_EQ(screen->earlyDomVersionAfter, screen->earlyDomVersionBefore);
    EXPECT_EQ(*Dom().FindById("box0")->FindAttribute("class"), "box");
}

TEST_F(HtmlDialogTest, DocumentCompleteComesOnceForAMissingPage) {
    Open(999);
    PumpFor(200);
    EXPECT_EQ(screen->completeCount, 1);
    EXPECT_FALSE(screen->page.CallJScript(L"setlanguage", L"en"));
    EXPECT_TRUE(Near(Shown().Pixel(12, 12), RGB(255, 255, 255), 0));
}

TEST_F(HtmlDialogTest, CallsWithZeroOneFiveAndThirtySixArgumentsChangeThePage) {
    Open(101);
    const WindowCapture before = Shown();
    EXPECT_TRUE(Near(before.Pixel(20, 90), kGrey));
    EXPECT_EQ(before.Count(kText1, kInk, 60), 0);

    EXPECT_TRUE(screen->page.CallJScript(L"Zero"));
    EXPECT_TRUE(screen->page.CallJScript(L"One", L"first text"));
    EXPECT_TRUE(screen->page.CallJScript(L"Five", std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e"}));
    std::vector<std::wstring> texts;
    for (int i = 1; i <= 36; ++i) texts.push_back(L"t" + std::to_wstring(i));
    EXPECT_TRUE(screen->page.CallJScript(L"LoadStrings", texts));
    std::wstring count;
    EXPECT_TRUE(screen->page.CallJScript(L"ArgCount", texts, &count));
    EXPECT_EQ(count, L"36");

    EXPECT_EQ(TextOf("text1"), "first text");
    EXPECT_EQ(TextOf("text5"), "a|b|c|d|e");
    EXPECT_EQ(TextOf("s1"), "t1");
    EXPECT_EQ(TextOf("s36"), "t36");
    const WindowCapture after = Shown();
    for (int x : {20, 60, 100, 140}) EXPECT_TRUE(Near(after.Pixel(x, 90), kGreen)) << x;
    EXPECT_GT(after.Count(kText1, kInk, 60), 10);
    EXPECT_GT(after.Count(RECT{10, 150, 300, 168}, kInk, 60), 5);
    after.SaveBmp(L"page_after_calls.bmp");
}

TEST_F(HtmlDialogTest, FailingCallsReturnFalseAndChangeNothing) {
    Open(101);
    const uint64_t version = Dom().Version();
    const unsigned layouts = View().LayoutCount();
    EXPECT_FALSE(screen->page.CallJScript(L"NoSuchFunction"));
    EXPECT_FALSE(screen->page.CallJScript(L"NotAFunction", L"x"));
    EXPECT_FALSE(screen->page.CallJScript(L"Throws", L"x", L"y"));
    EXPECT_FALSE(screen->page.CallJScript(L"zero"));  // names are case-sensitive
    CWebPage unbound;
    EXPECT_FALSE(unbound.CallJScript(L"Zero"));
    EXPECT_EQ(Dom().Version(), version);
    Shown();
    EXPECT_EQ(View().LayoutCount(), layouts);
    EXPECT_TRUE(screen->IsWindow());
    // The page keeps working after a script error.
    std::wstring echo;
    EXPECT_TRUE(screen->page.CallJScript(L"Echo", L"x", &echo));
    EXPECT_EQ(echo, L"got x #1");
}

TEST_F(HtmlDialogTest, AFloodOfCallsIsLaidOutAtMostOncePerPaint) {
    Open(101);
    Shown();
    const unsigned layouts = View().LayoutCount();
    const unsigned paints = View().PaintCount();
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(screen->page.CallJScript(L"updatePath",
                                             std::vector<std::wstring>{L"HKLM\\Software\\" + std::to_wstring(i), L"2",
                                                                       std::to_wstring(i)}));
    }
    const DWORD elapsed = ::GetTickCount() - start;
    Shown();
    const unsigned layoutDelta = View().LayoutCount() - layouts;
    const unsigned paintDelta = View().PaintCount() - paints;
    EXPECT_GE(layoutDelta, 1u);
    EXPECT_LE(layoutDelta, paintDelta);
    // Between paints only the DOM changes; the flood itself paints at most every
    // kMaxPaintDelayMs so that progress stays visible.
    EXPECT_LE(paintDelta, 2 + elapsed / CPageView::kMaxPaintDelayMs);
    EXPECT_EQ(TextOf("group"), "2:1999");
    // With the queue getting to paint, a burst of calls costs one layout.
    Shown();
    const unsigned settled = View().LayoutCount();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(screen->page.CallJScript(L"One", std::to_wstring(i)));
    Shown();
    EXPECT_EQ(View().LayoutCount(), settled + 1);
}

TEST_F(HtmlDialogTest, ClickOnANestedElementReachesTheNearestMappedIdOnceAfterTheMessage) {
    Open(101);
    Click(40, 225);  // the text inside #inner inside #middle inside #outer
    EXPECT_TRUE(screen->clicks.empty());  // dispatched from the loop, not inside the mouse message
    PumpFor(100);
    ASSERT_EQ(screen->clicks.size(), 1u);
    EXPECT_EQ(screen->clicks[0], L"middle:middle");

    screen->clicks.clear();
    Click(15, 205);  // #outer outside #middle
    PumpFor(100);
    ASSERT_EQ(screen->clicks.size(), 1u);
    EXPECT_EQ(screen->clicks[0], L"outer:outer");

    screen->clicks.clear();
    Click(500, 300);  // nothing mapped there
    View().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 225));  // an up without a down is no click
    View().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 225));
    View().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-20, 900));  // let go outside the page
    PumpFor(100);
    EXPECT_TRUE(screen->clicks.empty());
}

TEST_F(HtmlDialogTest, HoverStylesAndTheHandCursorFollowThePointer) {
    Open(101);
    EXPECT_TRUE(Near(Shown().Pixel(380, 215), RGB(120, 120, 120)));
    View().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(380, 215));
    EXPECT_TRUE(Near(Shown().Pixel(380, 215), RGB(255, 255, 0)));
    View().SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(View().GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    // A layout rebuilt by a call keeps the hover where the pointer is.
    ASSERT_TRUE(screen->page.CallJScript(L"One", L"rebuild"));
    EXPECT_TRUE(Near(Shown().Pixel(380, 215), RGB(255, 255, 0)));

    View().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300));
    EXPECT_TRUE(Near(Shown().Pixel(380, 215), RGB(120, 120, 120)));
    View().SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(View().GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(HtmlDialogTest, RightClicksWheelAndDropsDoNothing) {
    Open(101);
    const uint64_t version = Dom().Version();
    View().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 225));
    View().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(40, 225));
    View().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(40, 225));
    PumpFor(100);
    EXPECT_TRUE(screen->clicks.empty());
    EXPECT_EQ(Dom().Version(), version);
    EXPECT_EQ(::GetWindowLongW(screen->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(::GetWindowLongW(View().GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(HtmlDialogTest, EscapedProgramTextShowsAsTextAndNeverAsMarkup) {
    Open(101);
    const std::wstring registryText = L"HKLM\\Run\\<b id=\"inj\">x</b><img src=\"red.png\" id=\"inj2\"> & more";
    ASSERT_TRUE(screen->page.CallJScript(
        L"updatePath", std::vector<std::wstring>{EscapeHtml(registryText), L"1", L"0"}));
    EXPECT_EQ(Dom().FindById("inj"), nullptr);
    EXPECT_EQ(Dom().FindById("inj2"), nullptr);
    EXPECT_EQ(Utf8ToWide(TextOf("path")), registryText);
    EXPECT_GT(Shown().Count(RECT{10, 320, 500, 338}, kInk, 60), 20);
    // The same text unescaped would have become elements: the helper is what prevents it.
    ASSERT_TRUE(screen->page.CallJScript(L"updatePath", std::vector<std::wstring>{registryText, L"1", L"0"}));
    EXPECT_NE(Dom().FindById("inj"), nullptr);
}

TEST_F(HtmlDialogTest, PageTimersRunFromTheMessageLoop) {
    Open(101);
    ASSERT_TRUE(screen->page.CallJScript(L"StartTimer", L"timer fired"));
    EXPECT_NE(TextOf("text5"), "timer fired");
    EXPECT_TRUE(PumpUntil([this] { return TextOf("text5") == "timer fired"; }, 2000));
}

namespace {

// An HTML dialog of the framework class itself, filled by data exchange towards the page
// the way the about box fills its version and texts.
class CExchangeDialog : public CHtmlDialog {
public:
    CExchangeDialog() : CHtmlDialog(pagetest::DialogTemplate(), 101) {}
    bool exchanged = false;
    bool missingElementSet = true;
    int completeCount = 0;

protected:
    void ExchangeDataToPage() override {
        exchanged = SetElementHtml(L"TEXT1", L"<b id=\"ver\">1.2.3</b>");
        SetElementText(L"Text5", L"<i>plain</i>");
        missingElementSet = SetElementHtml(L"nowhere", L"x");
    }
    void OnDocumentComplete() override { ++completeCount; }
};

}  // namespace

TEST(HtmlDialogExchange, DataExchangeFillsElementsByIdIgnoringCaseBeforeDocumentComplete) {
    CExchangeDialog dlg;
    ASSERT_TRUE(dlg.Create(pagetest::HostWindow()));
    ASSERT_TRUE(PumpUntil([&] { return dlg.completeCount > 0; }, 3000));
    EXPECT_TRUE(dlg.exchanged);
    EXPECT_FALSE(dlg.missingElementSet);
    CPageDom& dom = dlg.GetDocument()->Document()->Dom();
    EXPECT_NE(dom.FindById("ver"), nullptr);
    EXPECT_EQ(CPageDom::GetText(dom.FindById("text5")), "<i>plain</i>");
    // The framework class keeps its default host flags and has no key filter.
    EXPECT_EQ(dlg.GetHostFlags(), static_cast<DWORD>(kHostFlagDialog | kHostFlagNo3dBorder | kHostFlagScrollNo));
    dlg.DestroyWindow();
}
