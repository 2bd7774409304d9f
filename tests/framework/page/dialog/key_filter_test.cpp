#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/framework/page/dialog/test_screen.h"

using pagetest::PumpFor;
using pagetest::PumpUntil;

namespace {

// Key messages the loop takes from the queue, counted by a hook of this thread.
int g_keyMessages = 0;
LRESULT CALLBACK CountKeys(int code, WPARAM wp, LPARAM lp) {
    const auto* msg = reinterpret_cast<const MSG*>(lp);
    if (code >= 0 && wp == PM_REMOVE && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ++g_keyMessages;
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

void Send(const std::vector<WORD>& keys, bool down) {
    std::vector<INPUT> inputs;
    for (size_t i = 0; i < keys.size(); ++i) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = down ? keys[i] : keys[keys.size() - 1 - i];
        in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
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

class KeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_unique<CTestScreen>(101);
        ASSERT_TRUE(screen->Create(pagetest::HostWindow()));
        ASSERT_TRUE(PumpUntil([this] { return screen->completeCount > 0; }, 3000));
        ::SetForegroundWindow(pagetest::HostWindow());
        ::SetFocus(screen->GetDlgItem(pagetest::kOkButtonId));
        PumpFor(50);
        hook = ::SetWindowsHookExW(WH_GETMESSAGE, &CountKeys, nullptr, ::GetCurrentThreadId());
    }
    void TearDown() override {
        if (hook != nullptr) ::UnhookWindowsHookEx(hook);
        if (screen && screen->IsWindow()) screen->DestroyWindow();
        screen.reset();
        PumpFor(10);
    }

    std::unique_ptr<CTestScreen> screen;
    HHOOK hook = nullptr;
};

}  // namespace

TEST_F(KeyFilterTest, BrowserAndDialogKeysChangeNothing) {
    CPageDom& dom = screen->GetDocument()->Document()->Dom();
    const uint64_t version = dom.Version();
    for (const Combo& combo : Combos()) {
        g_keyMessages = 0;
        Send(combo.keys, true);
        PumpFor(40);
        Send(combo.keys, false);
        PumpFor(40);
        EXPECT_GT(g_keyMessages, 0) << combo.name << ": the keys never reached the loop";
        EXPECT_TRUE(screen->IsWindow()) << combo.name;
        EXPECT_EQ(screen->okCount, 0) << combo.name;
        EXPECT_EQ(screen->cancelCount, 0) << combo.name;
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
        Send(combo.keys, true);
        PumpFor(20);
        MSG msg{};
        msg.hwnd = nullptr;  // outside the dialog: only the filter decides
        msg.message = (combo.keys.front() == VK_LMENU) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = combo.keys.back();
        const bool eaten = screen->PreTranslateMessage(&msg);
        Send(combo.keys, false);
        PumpFor(20);
        const WORD key = combo.keys.back();
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE) {
            EXPECT_FALSE(eaten) << combo.name;
            EXPECT_EQ(msg.wParam, 0u) << combo.name;
        } else if (msg.message == WM_SYSKEYDOWN && key == VK_F4) {
            EXPECT_EQ(msg.wParam, 0u) << combo.name;
        } else if (msg.message == WM_KEYDOWN) {
            EXPECT_TRUE(eaten) << combo.name;
        }
    }
    // An ordinary key goes on unchanged.
    MSG plain{nullptr, WM_KEYDOWN, 'X', 0, 0, {0, 0}};
    EXPECT_FALSE(screen->PreTranslateMessage(&plain));
    EXPECT_EQ(plain.wParam, static_cast<WPARAM>('X'));
}
