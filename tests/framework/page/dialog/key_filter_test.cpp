#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "tests/framework/page/dialog/test_screen.h"

using pagetest::PumpFor;
using pagetest::PumpUntil;

namespace {

// The keys the test holds down, as the filter and the guards read them.
std::set<int> g_held;
SHORT WINAPI FakeKeyState(int key) {
    if (g_held.count(key) != 0) return static_cast<SHORT>(0x8000);
    // The generic keys follow their left-hand ones.
    if (key == VK_MENU && g_held.count(VK_LMENU) != 0) return static_cast<SHORT>(0x8000);
    if (key == VK_CONTROL && g_held.count(VK_LCONTROL) != 0) return static_cast<SHORT>(0x8000);
    return 0;
}

// Key messages the loop takes from the queue, counted by a hook of this thread.
int g_keyMessages = 0;
LRESULT CALLBACK CountKeys(int code, WPARAM wp, LPARAM lp) {
    const auto* msg = reinterpret_cast<const MSG*>(lp);
    if (code >= 0 && wp == PM_REMOVE && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ++g_keyMessages;
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

struct Combo {
    const char* name;
    std::vector<WORD> keys;  // modifiers first
};

const std::vector<Combo>& Combos() {
    static const std::vector<Combo> combos = {
        {"F5", {VK_F5}},
        {"Ctrl+F", {VK_CONTROL, 'F'}},
        {"Ctrl+P", {VK_CONTROL, 'P'}},
        {"Ctrl+N", {VK_CONTROL, 'N'}},
        {"Ctrl+O", {VK_CONTROL, 'O'}},
        {"Ctrl+A", {VK_CONTROL, 'A'}},
        {"Alt+O", {VK_LMENU, 'O'}},
        {"Alt+P", {VK_LMENU, 'P'}},
        {"Alt+G", {VK_LMENU, 'G'}},
        {"Alt+H", {VK_LMENU, 'H'}},
        {"Alt+F4", {VK_LMENU, VK_F4}},
        {"Enter", {VK_RETURN}},
        {"Esc", {VK_ESCAPE}},
        {"Space", {VK_SPACE}},
    };
    return combos;
}

bool WithAlt(const Combo& combo) { return combo.keys.front() == VK_LMENU; }

class KeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_htmlDialogSystem;
        g_htmlDialogSystem.GetAsyncKeyState = &FakeKeyState;
        g_held.clear();
        screen = std::make_unique<CTestScreen>(101);
        ASSERT_TRUE(screen->Create(pagetest::HostWindow()));
        ASSERT_TRUE(PumpUntil([this] { return screen->completeCount > 0; }, 3000));
        hook = ::SetWindowsHookExW(WH_GETMESSAGE, &CountKeys, nullptr, ::GetCurrentThreadId());
    }
    void TearDown() override {
        if (hook != nullptr) ::UnhookWindowsHookEx(hook);
        if (screen && screen->IsWindow()) screen->DestroyWindow();
        screen.reset();
        g_held.clear();
        g_htmlDialogSystem = saved;
        PumpFor(10);
    }
    // Presses and releases the combination on window target the way the keyboard
    // driver queues it: downs in order, ups in reverse, Alt turning keys into system keys.
    void Press(HWND target, const Combo& combo) {
        const bool alt = WithAlt(combo);
        for (WORD key : combo.keys) {
            g_held.insert(key);
            const UINT msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
            ::PostMessageW(target, msg, key, alt ? (1 | (1u << 29)) : 1);
            PumpFor(5);
        }
        for (auto it = combo.keys.rbegin(); it != combo.keys.rend(); ++it) {
            const UINT msg = alt ? WM_SYSKEYUP : WM_KEYUP;
            ::PostMessageW(target, msg, *it, (alt ? (1u << 29) : 0) | (1u << 30) | (1u << 31) | 1);
            PumpFor(5);
            g_held.erase(*it);
        }
    }

    HtmlDialogSystem saved{};
    std::unique_ptr<CTestScreen> screen;
    HHOOK hook = nullptr;
};

}  // namespace

TEST_F(KeyFilterTest, BrowserAndDialogKeysChangeNothing) {
    CPageDom& dom = screen->GetDocument()->Document()->Dom();
    const uint64_t version = dom.Version();
    // On the default button (where Enter and Space would press it) and on the page.
    for (HWND target : {screen->GetDlgItem(pagetest::kOkButtonId), screen->GetDocument()->GetSafeHwnd()}) {
        for (const Combo& combo : Combos()) {
            g_keyMessages = 0;
            Press(target, combo);
            EXPECT_EQ(g_keyMessages, static_cast<int>(combo.keys.size())) << combo.name;
            EXPECT_TRUE(screen->IsWindow()) << combo.name;
            EXPECT_TRUE(::IsWindow(pagetest::HostWindow())) << combo.name;
            EXPECT_EQ(screen->okCount, 0) << combo.name;
            EXPECT_EQ(screen->cancelCount, 0) << combo.name;
        }
    }
    EXPECT_TRUE(screen->clicks.empty());
    EXPECT_EQ(screen->completeCount, 1);
    EXPECT_EQ(dom.Version(), version);
    // A click on OK still closes the dialog: only the keys are neutral.
    screen->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(screen->GetDlgItem(pagetest::kOkButtonId)));
    EXPECT_EQ(screen->okCount, 1);
    EXPECT_FALSE(screen->IsWindow());
}

TEST_F(KeyFilterTest, HeldShortcutsAreEatenAndNeutralKeysBlanked) {
    for (const Combo& combo : Combos()) {
        g_held.insert(combo.keys.begin(), combo.keys.end());
        MSG msg{};
        msg.hwnd = nullptr;  // outside the dialog: only the filter decides
        msg.message = WithAlt(combo) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = combo.keys.back();
        const bool eaten = screen->PreTranslateMessage(&msg);
        g_held.clear();
        const WORD key = combo.keys.back();
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE) {
            EXPECT_FALSE(eaten) << combo.name;
            EXPECT_EQ(msg.wParam, 0u) << combo.name;
        } else if (WithAlt(combo) && key == VK_F4) {
            EXPECT_EQ(msg.wParam, 0u) << combo.name;
        } else if (!WithAlt(combo)) {
            EXPECT_TRUE(eaten) << combo.name;
        }
    }
    // An ordinary key goes on unchanged; so does an Alt shortcut arriving as a key-down
    // (Alt held) of another letter.
    MSG plain{nullptr, WM_KEYDOWN, 'X', 0, 0, {0, 0}};
    EXPECT_FALSE(screen->PreTranslateMessage(&plain));
    EXPECT_EQ(plain.wParam, static_cast<WPARAM>('X'));
    g_held = {VK_LMENU, 'G'};
    MSG altG{nullptr, WM_KEYDOWN, 'G', 0, 0, {0, 0}};
    EXPECT_TRUE(screen->PreTranslateMessage(&altG));
    g_held = {VK_LMENU, 'X'};
    MSG altX{nullptr, WM_KEYDOWN, 'X', 0, 0, {0, 0}};
    EXPECT_FALSE(screen->PreTranslateMessage(&altX));
    g_held.clear();
}

TEST_F(KeyFilterTest, EnterAndEscHeldKeepOkAndCancelFromClosing) {
    g_held = {VK_RETURN};
    screen->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    g_held = {VK_ESCAPE};
    screen->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    g_held.clear();
    EXPECT_EQ(screen->okCount, 1);
    EXPECT_EQ(screen->cancelCount, 1);
    EXPECT_TRUE(screen->IsWindow());
    screen->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(screen->IsWindow());
}
