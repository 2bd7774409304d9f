#include "framework/page/HtmlDialog.h"

#include <shellapi.h>

#include <utility>

#include "framework/Strings.h"

namespace {

bool ShellOpenInBrowser(HWND owner, const std::wstring& url) {
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", url.c_str(), nullptr, nullptr,
                                                                  SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace

HtmlDialogSystem g_htmlDialogSystem = {&ShellOpenInBrowser, &::GetAsyncKeyState};

CHtmlDialog::CHtmlDialog(UINT templateId, UINT pageId, HWND parent) : CDialog(templateId, parent), m_pageId(pageId) {}

CHtmlDialog::CHtmlDialog(std::vector<WORD> templateData, UINT pageId, HWND parent)
    : CDialog(std::move(templateData), parent), m_pageId(pageId) {}

CHtmlDialog::~CHtmlDialog() {
    // The view is a child window: it must go while its parent still exists.
    m_view.reset();
}

BOOL CHtmlDialog::OnInitDialog() {
    m_view = std::make_unique<CPageView>(static_cast<IPageViewHost*>(this));
    RECT rc{};
    GetClientRect(&rc);
    if (m_view->Create(m_hWnd, rc)) m_view->Navigate(::GetModuleHandleW(nullptr), m_pageId);
    return TRUE;
}

LRESULT CHtmlDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE && m_view && m_view->IsWindow()) {
        m_view->MoveWindow(0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    }
    return CDialog::WindowProc(msg, wp, lp);
}

bool CHtmlDialog::SetElementHtml(const std::wstring& id, const std::wstring& html) {
    CPageDocument* doc = m_view ? m_view->Document() : nullptr;
    if (doc == nullptr) return false;
    CPageNode* node = doc->Dom().FindById(WideToUtf8(id));
    if (node == nullptr) return false;
    doc->Dom().SetInnerHtml(node, WideToUtf8(html));
    m_view->Invalidate(FALSE);
    return true;
}

bool CHtmlDialog::SetElementText(const std::wstring& id, const std::wstring& text) {
    CPageDocument* doc = m_view ? m_view->Document() : nullptr;
    if (doc == nullptr) return false;
    CPageNode* node = doc->Dom().FindById(WideToUtf8(id));
    if (node == nullptr) return false;
    doc->Dom().SetText(node, WideToUtf8(text));
    m_view->Invalidate(FALSE);
    return true;
}

void CHtmlDialog::OnPageDocumentComplete() {
    m_eventMap = GetDHtmlEventMap();
    ExchangeDataToPage();
    OnDocumentComplete();
}

void CHtmlDialog::OnPageElementClick(const std::vector<PageElementInfo>& chain) {
    // The nearest element whose id the map holds gets the click, once.
    for (const PageElementInfo& element : chain) {
        if (element.id.empty()) continue;
        for (const DHtmlEventMapEntry& entry : m_eventMap) {
            if (entry.kind != DHtmlEventKind::Element || entry.event != DISPID_CLICK || !entry.handler) continue;
            if (!EqualsNoCase(entry.name, element.id)) continue;
            // The handler may end the dialog or change the map; work on a copy.
            const auto handler = entry.handler;
            handler(CHtmlElement{element.id, element.tagName});
            return;
        }
    }
}

void CHtmlDialog::OnPageLinkClick(const std::wstring& url) {
    if ((m_hostFlags & kHostFlagOpenNewWindow) == 0) return;
    if (!StartsWithNoCase(url, L"http://") && !StartsWithNoCase(url, L"https://")) return;
    if (g_htmlDialogSystem.OpenInBrowser != nullptr) g_htmlDialogSystem.OpenInBrowser(m_hWnd, url);
}
