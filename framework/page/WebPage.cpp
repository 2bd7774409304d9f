#include "framework/page/WebPage.h"

#include "framework/page/PageView.h"

bool CWebPage::CallJScript(const std::wstring& function, std::wstring* result) {
    return CallJScript(function, std::vector<std::wstring>(), result);
}

bool CWebPage::CallJScript(const std::wstring& function, const std::wstring& arg1, std::wstring* result) {
    return CallJScript(function, std::vector<std::wstring>{arg1}, result);
}

bool CWebPage::CallJScript(const std::wstring& function, const std::wstring& arg1, const std::wstring& arg2,
                           std::wstring* result) {
    return CallJScript(function, std::vector<std::wstring>{arg1, arg2}, result);
}

bool CWebPage::CallJScript(const std::wstring& function, const std::vector<std::wstring>& args,
                           std::wstring* result) {
    if (result != nullptr) result->clear();
    if (m_document == nullptr || !m_document->IsWindow()) return false;
    return m_document->CallFunction(function, args, result);
}
