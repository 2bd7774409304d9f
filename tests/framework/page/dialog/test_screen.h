// The screen the window tests drive: an HTML screen over one test page that records what
// reaches it (document-complete, clicks, OK and Cancel).
#pragma once

#include <mshtmdid.h>

#include <string>
#include <vector>

#include "framework/page/ChildHtmlDialog.h"
#include "framework/page/WebPage.h"
#include "tests/framework/page/page_test_support.h"

class CTestScreen : public CChildHtmlDialog {
public:
    // The template is shared by all these screens; only the page resource id differs from one to
    // the next.
    explicit CTestScreen(UINT pageId) : CChildHtmlDialog(pagetest::DialogTemplate(), pageId) {}

    int completeCount = 0;
    // Starts out true, so a false here can only come from the early call itself.
    bool earlyCallResult = true;
    uint64_t earlyDomVersionBefore = 0;
    uint64_t earlyDomVersionAfter = 0;
    int okCount = 0;
    int cancelCount = 0;
    std::vector<std::wstring> clicks;
    CWebPage page;

protected:
    // Sizes the dialog before the base class sets up the page, then moves the OK button and tries
    // a script call ahead of document-complete.
    BOOL OnInitDialog() override {
        MoveWindow(0, 0, pagetest::kPageWidth, pagetest::kPageHeight, FALSE);
        CChildHtmlDialog::OnInitDialog();
        ::MoveWindow(GetDlgItem(pagetest::kOkButtonId), 470, 345, 80, 25, FALSE);
        // The page has loaded by now, but document-complete has not come yet.
        CWebPage early;
        // A second wrapper over the same document is used, so the page member stays unbound until
        // document-complete arrives.
        early.SetDocument(GetDocument());
        // The DOM version is read on both sides of the call; equal values show that it changed
        // nothing.
        earlyDomVersionBefore = GetDocument()->Document()->Dom().Version();
        earlyCallResult = early.CallJScript(L"Zero");
        earlyDomVersionAfter = GetDocument()->Document()->Dom().Version();
        return TRUE;
    }
    void OnDocumentComplete() override {
        ++completeCount;
        page.SetDocument(GetDocument());
        page.CallJScript(L"setlanguage", L"en");
    }
    std::vector<DHtmlEventMapEntry> GetDHtmlEventMap() override {
        // Handlers keep the bare label pointer, so pass string literals only. An entry is the
        // label, a colon and the element's id.
        auto record = [this](const wchar_t* what) {
            return [this, what](const CHtmlElement& e) {
                clicks.push_back(std::wstring(what) + L":" + e.id);
                return S_OK;
            };
        };
        return {
            {DHtmlEventKind::Tag, static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONDRAGSTART), L"span", record(L"tag")},
            {DHtmlEventKind::Element, DISPID_CLICK, L"MIDDLE", record(L"middle")},
            {DHtmlEventKind::Element, DISPID_CLICK, L"outer", record(L"outer")},
            {DHtmlEventKind::Element, DISPID_CLICK, L"title", record(L"title")},
        };
    }
    // Counts before forwarding, so the press is recorded whatever the base class then does with
    // the dialog.
    void OnOK() override {
        ++okCount;
        CChildHtmlDialog::OnOK();
    }
    void OnCancel() override {
        ++cancelCount;
        CChildHtmlDialog::OnCancel();
    }
};
