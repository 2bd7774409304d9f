// How many progress calls (the scan screen's "updatePath" with a registry path, a group
// and a count) a page absorbs per second while it keeps painting: first as a worker's
// posted messages arrive, then in fixed batches with the message loop run between them
// (every batch invalidates the page, so the loop paints once per batch at most).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/Window.h"
#include "framework/page/ChildHtmlDialog.h"
#include "framework/page/HtmlEscape.h"
#include "framework/page/WebPage.h"
#include "tests/framework/page/page_test_support.h"

namespace {

class CProgressScreen : public CChildHtmlDialog {
public:
    CProgressScreen() : CChildHtmlDialog(pagetest::DialogTemplate(), 101) {}
    bool complete = false;
    CWebPage page;

protected:
    BOOL OnInitDialog() override {
        MoveWindow(0, 0, pagetest::kPageWidth, pagetest::kPageHeight, FALSE);
        return CChildHtmlDialog::OnInitDialog();
    }
    void OnDocumentComplete() override {
        page.SetDocument(GetDocument());
        complete = true;
    }
};

void Run(CProgressScreen& screen, int batch, DWORD durationMs) {
    CPageView& view = *screen.GetDocument();
    const unsigned paints0 = view.PaintCount();
    const unsigned layouts0 = view.LayoutCount();
    unsigned long calls = 0;
    unsigned long failed = 0;
    LARGE_INTEGER freq, start, now;
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&start);
    std::vector<std::wstring> args(3);
    for (;;) {
        for (int i = 0; i < batch; ++i) {
            args[0] = EscapeHtml(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{" + std::to_wstring(calls) +
                                 L"-4E79-65C1-F27A}\\InprocServer32");
            args[1] = std::to_wstring(1 + calls % 4);
            args[2] = std::to_wstring(calls / 7);
            if (!screen.page.CallJScript(L"updatePath", args)) ++failed;
            ++calls;
        }
        PumpWaitingMessages();
        ::QueryPerformanceCounter(&now);
        if ((now.QuadPart - start.QuadPart) * 1000 / freq.QuadPart >= durationMs) break;
    }
    const double seconds = static_cast<double>(now.QuadPart - start.QuadPart) / freq.QuadPart;
    const unsigned paints = view.PaintCount() - paints0;
    const unsigned layouts = view.LayoutCount() - layouts0;
    std::printf("batch %4d: %8.0f calls/s, %6.1f paints/s, %u layouts, %lu failed calls\n", batch, calls / seconds,
                paints / seconds, layouts, failed);
}

// The scan's road: a worker posts progress messages as fast as it can and the screen
// makes one call per message. The queue is drained before a paint comes, so calls
// between two paints cost one layout.
constexpr UINT kProgressMessage = WM_APP + 94;
constexpr LONG kPostedTotal = 40000;

class CProgressSink : public CWindow {
public:
    explicit CProgressSink(CProgressScreen& screen) : m_screen(screen) {}
    unsigned long handled = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg != kProgressMessage) return CWindow::WindowProc(msg, wp, lp);
        const std::wstring path = L"HKEY_CURRENT_USER\\Software\\Vendor\\Product " + std::to_wstring(wp);
        m_screen.page.CallJScript(L"updatePath", std::vector<std::wstring>{EscapeHtml(path), L"3", std::to_wstring(wp / 9)});
        ++handled;
        return 0;
    }

private:
    CProgressScreen& m_screen;
};

DWORD WINAPI PostProgress(void* param) {
    HWND sink = static_cast<HWND>(param);
    for (LONG i = 0; i < kPostedTotal; ++i) {
        while (!::PostMessageW(sink, kProgressMessage, static_cast<WPARAM>(i), 0)) ::Sleep(1);
    }
    return 0;
}

void RunPosted(CProgressScreen& screen) {
    CProgressSink sink(screen);
    RECT rc{0, 0, 0, 0};
    if (!sink.Create(L"QpxPageBenchSink", L"", WS_POPUP, 0, rc, nullptr)) return;
    CPageView& view = *screen.GetDocument();
    const unsigned paints0 = view.PaintCount();
    const unsigned layouts0 = view.LayoutCount();
    LARGE_INTEGER freq, start, now;
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&start);
    HANDLE worker = ::CreateThread(nullptr, 0, &PostProgress, sink.GetSafeHwnd(), 0, nullptr);
    pagetest::PumpUntil([&] { return sink.handled >= static_cast<unsigned long>(kPostedTotal); }, 60000);
    ::QueryPerformanceCounter(&now);
    if (worker != nullptr) {
        ::WaitForSingleObject(worker, INFINITE);
        ::CloseHandle(worker);
    }
    const double seconds = static_cast<double>(now.QuadPart - start.QuadPart) / freq.QuadPart;
    std::printf("posted    : %8.0f calls/s, %6.1f paints/s, %u layouts for %lu calls\n", sink.handled / seconds,
                (view.PaintCount() - paints0) / seconds, view.LayoutCount() - layouts0, sink.handled);
    sink.DestroyWindow();
}

}  // namespace

int wmain() {
    CProgressScreen screen;
    if (!screen.Create(pagetest::HostWindow())) {
        std::printf("could not create the page dialog\n");
        return 1;
    }
    if (!pagetest::PumpUntil([&] { return screen.complete; }, 5000)) {
        std::printf("the page never completed\n");
        return 1;
    }
    RunPosted(screen);
    for (int batch : {1, 10, 50, 200}) Run(screen, batch, 1500);
    std::fflush(stdout);
    return 0;
}
