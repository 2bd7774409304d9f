// The script context of one page: one duktape heap that lives as long as the page, with
// a small DOM (document.getElementById and friends) over the page's CPageDom. Every
// entry from C++ is protected: a script error ends that entry with a false result and
// never unwinds into the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct duk_hthread;
class CPageDom;

class CPageScript {
public:
    explicit CPageScript(CPageDom& dom);
    ~CPageScript();
    CPageScript(const CPageScript&) = delete;
    CPageScript& operator=(const CPageScript&) = delete;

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

    CPageDom& Dom() { return m_dom; }

private:
    void InstallDom();

    CPageDom& m_dom;
    duk_hthread* m_ctx = nullptr;
};
