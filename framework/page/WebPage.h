// Calls of a page's script functions from a screen: by name, with string arguments
// passed positionally, reporting failure only by the result (page not loaded yet, no such
// function, script error). Bound once per load, in OnDocumentComplete.
#pragma once

#include <string>
#include <vector>

class CPageView;

class CWebPage {
public:
    void SetDocument(CPageView* document) { m_document = document; }
    bool IsBound() const { return m_document != nullptr; }

    bool CallJScript(const std::wstring& function, std::wstring* result = nullptr);
    bool CallJScript(const std::wstring& function, const std::wstring& arg1, std::wstring* result = nullptr);
    bool CallJScript(const std::wstring& function, const std::wstring& arg1, const std::wstring& arg2,
                     std::wstring* result = nullptr);
    // Element 0 of args is the first argument.
    bool CallJScript(const std::wstring& function, const std::vector<std::wstring>& args,
                     std::wstring* result = nullptr);

private:
    CPageView* m_document = nullptr;
};
