#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "tests/framework/page/dialog/test_screen.h"

using pagetest::PumpFor;
using pagetest::PumpUntil;

namespace {

constexpr UINT kTemplateResource = 200;
constexpr UINT_PTR kEndTimer = 7;

// Ends its modal loop from a timer, after checking that messages of the loop go through
// pre-translation.
class CTimedDialog : public CDialog {
public:
    explicit CTimedDialog(HWND owner) : CDialog(kTemplateResource, owner) {}
    CTimedDialog(std::vector<WORD> tmpl, HWND owner) : CDialog(std::move(tmpl), owner) {}
    int preTranslated = 0;
    bool ownerDisabledInside = false;
    HWND owner = nullptr;

    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_TIMER) ++preTranslated;
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    BOOL OnInitDialog() override {
        SetTimer(kEndTimer, 20);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_TIMER && wp == kEndTimer) {
            KillTimer(kEndTimer);
            ownerDisabledInside = owner != nullptr && !::IsWindowEnabled(owner);
            EndDialog(42);
            return 0;
        }
        return CDialog::WindowProc(msg, wp, lp);
    }
};

}  // namespace

TEST(DialogBase, ModalDialogFromAResourceTemplateEndsWithItsResult) {
    HWND host = pagetest::HostWindow();
    CTimedDialog dlg(host);
    dlg.owner = host;
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_GT(dlg.preTranslated, 0);
    EXPECT_TRUE(dlg.ownerDisabledInside);
    EXPECT_TRUE(::IsWindowEnabled(host));
    EXPECT_FALSE(dlg.IsWindow());
}

TEST(DialogBase, MissingTemplateFailsWithoutAWindow) {
    CDialog dlg(9999u, pagetest::HostWindow());
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create());
    EXPECT_TRUE(::IsWindowEnabled(pagetest::HostWindow()));
}

TEST(DialogBase, ModelessDialogFromMemoryRoutesOkAndCancelToItsHandlers) {
    CDialogTemplate tmpl(WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 40, L"");
    tmpl.AddControl(CDialogTemplate::kButton, L"OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 40, 14);
    tmpl.AddControl(CDialogTemplate::kButton, L"Cancel", IDCANCEL, WS_VISIBLE, 50, 10, 40, 14);
    struct CCounting : CDialog {
        using CDialog::CDialog;
        int ok = 0, cancel = 0;
        void OnOK() override { ++ok; }
        void OnCancel() override { ++cancel; }
    } dlg(tmpl.Data(), pagetest::HostWindow());
    ASSERT_TRUE(dlg.Create());
    ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);
    ::SendMessageW(dlg.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    ::SendMessageW(dlg.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(dlg.ok, 1);
    EXPECT_EQ(dlg.cancel, 1);
    EXPECT_EQ(CWnd::FromHandle(dlg.GetSafeHwnd()), &dlg);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsWindow());
}

namespace {

std::vector<std::wstring> g_opened;
bool RecordOpen(HWND, const std::wstring& url) {
    g_opened.push_back(url);
    return true;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_htmlDialogSystem;
        g_htmlDialogSystem.OpenInBrowser = &RecordOpen;
        g_opened.clear();
    }
    void TearDown() override {
        g_htmlDialogSystem = saved;
        if (screen && screen->IsWindow()) screen->DestroyWindow();
        screen.reset();
    }
    void Open(DWORD hostFlags) {
        screen = std::make_unique<CTestScreen>(102);
        ASSERT_TRUE(screen->Create(pagetest::HostWindow()));
        screen->SetHostFlags(hostFlags);
        ASSERT_TRUE(PumpUntil([this] { return screen->completeCount > 0; }, 3000));
    }
    void ClickAt(int x, int y) {
        CPageView& view = *screen->GetDocument();
        view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        PumpFor(50);
    }

    HtmlDialogSystem saved{};
    std::unique_ptr<CTestScreen> screen;
};

}  // namespace

TEST_F(LinkTest, WebLinksOpenInTheBrowserOnlyWithTheNewWindowFlag) {
    Open(kHostFlagDialog | kHostFlagNo3dBorder | kHostFlagScrollNo | kHostFlagOpenNewWindow);
    const uint64_t version = screen->GetDocument()->Document()->Dom().Version();
    ClickAt(20, 108);  // https link
    ClickAt(20, 148);  // relative link: never navigates, never opens
    ClickAt(20, 188);  // file link: outside the program, never opened
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], L"https://example.invalid/page");
    // The page itself stays as it was: links never navigate.
    EXPECT_EQ(screen->GetDocument()->Document()->Dom().Version(), version);
    EXPECT_EQ(screen->completeCount, 1);
}

TEST_F(LinkTest, WithoutTheFlagNoLinkOpensAnything) {
    Open(kHostFlagDialog | kHostFlagNo3dBorder | kHostFlagScrollNo);
    ClickAt(20, 108);
    EXPECT_TRUE(g_opened.empty());
}
