// The script context of one page: one duktape heap (ECMAScript 5 with some of 6) that
// lives as long as the page, with a small DOM over the page's CPageDom. Every entry from
// C++ is protected: a script error ends that entry with a false result and never unwinds
// into the caller.
//
// What page scripts have:
//   document.getElementById(id)      ids compared without regard to case; null if none
//   document.getElementsByTagName(t), document.body, window (the global object)
//   element.innerHTML, .innerText, .textContent (get and set), .className, .id, .src,
//     .href, .title, .alt, .name, .value (the attributes), .tagName, .parentNode,
//     .children, .getAttribute/.setAttribute/.removeAttribute, .getElementsByTagName
//   element.style.<property>         any CSS property in camelCase, kept in the style
//                                    attribute ("display", "visibility", "width", ...)
//   element.onclick = function, or an onclick attribute: run on clicks, innermost first,
//     before the screen's own handler; window.event is the click meanwhile
//   setTimeout, setInterval, clearTimeout, clearInterval (a few dozen timers at most)
// Not there: document.write, createElement, form controls (inputs are not drawn), alert
// boxes (alert does nothing), network access of any kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct duk_hthread;
class CPageDom;

// Where a page's setTimeout and setInterval get their timers: the window of the page.
class IPageScriptTimers {
public:
    // Arms (or re-arms) timer id to fire every ms; false when no more timers can be had.
    virtual bool SetScriptTimer(uint32_t id, unsigned ms) = 0;
    virtual void KillScriptTimer(uint32_t id) = 0;

protected:
    ~IPageScriptTimers() = default;
};

// The answer of one native call of the script's DOM, kept outside the C stack.
struct CPageScriptResult {
    enum class Kind { None, Null, Number, Bool, Text, Serials };
    Kind kind = Kind::None;
    double number = 0;
    bool flag = false;
    std::string text;
    std::vector<uint32_t> serials;
};

class CPageScript {
public:
    // Without timers, setTimeout and setInterval return 0 and never call back.
    explicit CPageScript(CPageDom& dom, IPageScriptTimers* timers = nullptr);
    ~CPageScript();
    CPageScript(const CPageScript&) = delete;
    CPageScript& operator=(const CPageScript&) = delete;

    // What the page's script heap may hold. The pages need a few megabytes at most.
    static constexpr size_t kMaxHeapBytes = 64u << 20;

    bool IsReady() const { return m_ctx != nullptr; }
    // Runs one script of the page (file names only what error texts say). False on a
    // syntax or run-time error; what the script did before the error stays done.
    bool Run(const std::string& source, const std::string& fileName);
    // Calls the global function name (case-sensitive) with string arguments in order.
    // False when there is no such function, the name is not a function, or it threw.
    // The result is the returned value as text (empty when none is wanted).
    bool Call(const std::string& name, const std::vector<std::string>& args, std::string* result = nullptr);
    // Runs the page's own click handlers (onclick attributes and properties) of the
    // elements with these serials, innermost first; false when one of them threw.
    bool DispatchClick(const std::vector<uint32_t>& serials);

    // Runs the callback of a page timer that fired; false when it threw.
    bool FireTimer(uint32_t id);

    CPageDom& Dom() { return m_dom; }
    IPageScriptTimers* Timers() { return m_timers; }
    CPageScriptResult& NativeResult() { return m_nativeResult; }
    // The script heap's account: false, and nothing charged, when more would pass the bound.
    bool ChargeHeap(size_t bytes) {
        if (bytes > kMaxHeapBytes - m_heapBytes) return false;
        m_heapBytes += bytes;
        return true;
    }
    void ReleaseHeap(size_t bytes) { m_heapBytes -= bytes; }
    size_t HeapBytes() const { return m_heapBytes; }

private:
    void InstallDom();

    CPageDom& m_dom;
    IPageScriptTimers* m_timers;
    CPageScriptResult m_nativeResult;
    size_t m_heapBytes = 0;
    duk_hthread* m_ctx = nullptr;
};
