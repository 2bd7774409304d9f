#include "framework/page/PageView.h"

#include <windowsx.h>

#include "framework/Strings.h"

namespace {

const wchar_t kPageViewClass[] = L"QpxPageView";

// Posted to the view itself: wParam is the load the completion belongs to.
UINT DocumentCompleteMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"QpxPageView DocumentComplete");
    return msg;
}

// Posted to the view itself for each click queued in m_clicks.
UINT ElementClickMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"QpxPageView ElementClick");
    return msg;
}

// Timer ids of page scripts are their own ids above this base.
constexpr UINT_PTR kScriptTimerBase = 0x10000;

}  // namespace

CPageView::CPageView(IPageViewHost* host) : m_host(host) {}

CPageView::~CPageView() {
    // The window goes first: no message may reach a half-destroyed view.
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

bool CPageView::Create(HWND parent, const RECT& rc) {
    if (!CWindow::Create(kPageViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, rc, parent, 0, 0,
                         ::LoadCursorW(nullptr, IDC_ARROW), nullptr)) {
        return false;
    }
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CPageView::StartLoad(HMODULE module) {
    ++m_loadSerial;
    m_complete = false;
    m_clicks.clear();
    KillAllScriptTimers();
    m_document = std::make_unique<CPageDocument>(module, static_cast<IPageContainerHost*>(this),
                                                 static_cast<IPageScriptTimers*>(this));
}

void CPageView::FinishLoad() {
    Invalidate(FALSE);
    ::PostMessageW(m_hWnd, DocumentCompleteMessage(), m_loadSerial, 0);
}

void CPageView::Navigate(HMODULE module, UINT pageId) {
    StartLoad(module);
    RECT rc{};
    GetClientRect(&rc);
    m_document->Load(pageId, rc.right, rc.bottom);
    FinishLoad();
}

void CPageView::NavigateHtml(HMODULE module, const std::string& html) {
    StartLoad(module);
    RECT rc{};
    GetClientRect(&rc);
    m_document->LoadHtml(html, rc.right, rc.bottom);
    FinishLoad();
}

bool CPageView::CallFunction(const std::wstring& name, const std::vector<std::wstring>& args, std::wstring* result) {
    if (!m_complete || !m_document) return false;
    std::vector<std::string> utf8;
    utf8.reserve(args.size());
    for (const std::wstring& a : args) utf8.push_back(WideToUtf8(a));
    const uint64_t before = m_document->Dom().Version();
    std::string value;
    const bool ok = m_document->Script().Call(WideToUtf8(name), utf8, result != nullptr ? &value : nullptr);
    if (result != nullptr) *result = Utf8ToWide(value);
    if (m_document->Dom().Version() != before) {
        Invalidate(FALSE);
        // Paint messages come only when the queue is empty; progress posted faster than
        // it is handled would otherwise never be seen.
        if (::GetTickCount() - m_lastPaintTick >= kMaxPaintDelayMs) UpdateWindow();
    }
    return ok;
}

void CPageView::Paint(HDC target, const RECT& area) {
    RECT client{};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0) return;
    if (!m_backBuffer || m_backSize.cx != client.right || m_backSize.cy != client.bottom) {
        // A 32-bit surface of its own, whatever the target is (a window, or a print DC).
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = client.right;
        bi.bmiHeader.biHeight = -client.bottom;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_backBuffer.Reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_backSize = SIZE{client.right, client.bottom};
    }
    UniqueCreatedDc mem(::CreateCompatibleDC(target));
    if (!mem || !m_backBuffer) return;
    SelectObjectScope select(mem.Get(), m_backBuffer.Get());
    if (m_document) {
        m_document->UpdateLayout();
        m_document->Draw(mem.Get(), area);
    } else {
        UniqueBrush white(::CreateSolidBrush(RGB(255, 255, 255)));
        ::FillRect(mem.Get(), &area, white.Get());
    }
    ::BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, mem.Get(), area.left,
             area.top, SRCCOPY);
    ++m_paintCount;
    m_lastPaintTick = ::GetTickCount();
}

void CPageView::OnMouseMove(int x, int y) {
    if (!m_tracking) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_tracking = ::TrackMouseEvent(&tme) != FALSE;
    }
    if (m_document && m_document->MouseMove(x, y)) Invalidate(FALSE);
}

void CPageView::OnButtonUp(int x, int y) {
    if (!m_document) return;
    if (m_document->LButtonUp(x, y)) Invalidate(FALSE);
    // A button let go outside the page (the view holds the capture) clicks nothing.
    RECT client{};
    GetClientRect(&client);
    const POINT pt{x, y};
    if (!::PtInRect(&client, pt)) return;
    PendingClick click;
    click.serials = m_document->ElementsAt(x, y);
    if (click.serials.empty()) return;
    for (uint32_t serial : click.serials) {
        const CPageNode* node = m_document->Dom().FromSerial(serial);
        if (node == nullptr) continue;
        PageElementInfo info;
        const std::string* id = node->FindAttribute("id");
        if (id != nullptr) info.id = Utf8ToWide(*id);
        info.tagName = ToUpper(Utf8ToWide(node->name));
        click.chain.push_back(std::move(info));
    }
    m_clicks.push_back(std::move(click));
    ::PostMessageW(m_hWnd, ElementClickMessage(), m_loadSerial, 0);
}

void CPageView::DispatchClick() {
    if (m_clicks.empty()) return;
    PendingClick click = std::move(m_clicks.front());
    m_clicks.pop_front();
    if (!m_document) return;
    const uint64_t before = m_document->Dom().Version();
    m_document->Script().DispatchClick(click.serials);
    if (m_document->Dom().Version() != before) Invalidate(FALSE);
    if (m_host != nullptr) m_host->OnPageElementClick(click.chain);
}

bool CPageView::SetScriptTimer(uint32_t id, unsigned ms) {
    if (m_hWnd == nullptr) return false;
    if (m_scriptTimers.count(id) == 0 && m_scriptTimers.size() >= kMaxScriptTimers) return false;
    if (::SetTimer(m_hWnd, kScriptTimerBase + id, ms < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : ms, nullptr) == 0) {
        return false;
    }
    m_scriptTimers.insert(id);
    return true;
}

void CPageView::KillScriptTimer(uint32_t id) {
    if (m_scriptTimers.erase(id) != 0 && m_hWnd != nullptr) ::KillTimer(m_hWnd, kScriptTimerBase + id);
}

void CPageView::KillAllScriptTimers() {
    if (m_hWnd != nullptr) {
        for (uint32_t id : m_scriptTimers) ::KillTimer(m_hWnd, kScriptTimerBase + id);
    }
    m_scriptTimers.clear();
}

void CPageView::OnScriptTimer(uint32_t id) {
    if (!m_document || m_scriptTimers.count(id) == 0) {
        ::KillTimer(m_hWnd, kScriptTimerBase + id);
        return;
    }
    const uint64_t before = m_document->Dom().Version();
    m_document->Script().FireTimer(id);
    if (m_document && m_document->Dom().Version() != before) Invalidate(FALSE);
}

void CPageView::OnPageAnchorClick(const std::string& url) {
    // Called from inside the layout's mouse handling: the host hears of it afterwards.
    if (m_host != nullptr) m_host->OnPageLinkClick(Utf8ToWide(url));
}

LRESULT CPageView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == DocumentCompleteMessage()) {
        if (wp == m_loadSerial && !m_complete) {
            m_complete = true;
            if (m_host != nullptr) m_host->OnPageDocumentComplete();
        }
        return 0;
    }
    if (msg == ElementClickMessage()) {
        if (wp == m_loadSerial) DispatchClick();
        return 0;
    }
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            if (dc != nullptr) Paint(dc, ps.rcPaint);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT rc{};
            GetClientRect(&rc);
            Paint(reinterpret_cast<HDC>(wp), rc);
            return 0;
        }
        case WM_TIMER:
            if (wp > kScriptTimerBase) {
                OnScriptTimer(static_cast<uint32_t>(wp - kScriptTimerBase));
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_SIZE:
            if (m_document) {
                m_document->Resize(LOWORD(lp), HIWORD(lp));
                Invalidate(FALSE);
            }
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return 0;
        case WM_MOUSELEAVE:
            m_tracking = false;
            if (m_document && m_document->MouseLeave()) Invalidate(FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            ::SetCapture(m_hWnd);
            m_buttonDown = true;
            if (m_document && m_document->LButtonDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))) Invalidate(FALSE);
            return 0;
        case WM_LBUTTONUP:
            if (m_buttonDown) {
                m_buttonDown = false;
                if (::GetCapture() == m_hWnd) ::ReleaseCapture();
                OnButtonUp(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            }
            return 0;
        case WM_CAPTURECHANGED:
            m_buttonDown = false;
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                const bool hand = m_document && m_document->Cursor() == "pointer";
                ::SetCursor(::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
                return TRUE;
            }
            break;
        // No context menu, no scrolling, no keys, no selection: the page is a picture
        // that answers clicks.
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            return 0;
        case WM_GETDLGCODE:
            return 0;
        default:
            break;
    }
    return Default(msg, wp, lp);
}
