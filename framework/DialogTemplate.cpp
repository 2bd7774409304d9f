#include "framework/DialogTemplate.h"

namespace {

void AppendDword(std::vector<WORD>& data, DWORD value) {
    data.push_back(LOWORD(value));
    data.push_back(HIWORD(value));
}

// Index of the item count within DLGTEMPLATE: style(2 words), exStyle(2), then cdit.
constexpr size_t kItemCountIndex = 4;

}  // namespace

CDialogTemplate::CDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                 const std::wstring& title, const std::wstring& fontName, WORD pointSize) {
    if (!fontName.empty()) style |= DS_SETFONT;
    AppendDword(m_data, style);
    AppendDword(m_data, exStyle);
    m_data.push_back(0);  // item count, raised by AddControl
    m_data.push_back(static_cast<WORD>(x));
    m_data.push_back(static_cast<WORD>(y));
    m_data.push_back(static_cast<WORD>(cx));
    m_data.push_back(static_cast<WORD>(cy));
    m_data.push_back(0);  // no menu
    m_data.push_back(0);  // the standard dialog class
    AppendString(title);
    if (!fontName.empty()) {
        m_data.push_back(pointSize);
        AppendString(fontName);
    }
}

void CDialogTemplate::AddControl(WORD classAtom, const std::wstring& text, WORD id, DWORD style, short x, short y,
                                 short cx, short cy, DWORD exStyle) {
    AlignToDword();
    AppendDword(m_data, style | WS_CHILD);
    AppendDword(m_data, exStyle);
    m_data.push_back(static_cast<WORD>(x));
    m_data.push_back(static_cast<WORD>(y));
    m_data.push_back(static_cast<WORD>(cx));
    m_data.push_back(static_cast<WORD>(cy));
    m_data.push_back(id);
    m_data.push_back(0xFFFF);
    m_data.push_back(classAtom);
    AppendString(text);
    m_data.push_back(0);  // no creation data
    ++m_data[kItemCountIndex];
}

void CDialogTemplate::AppendString(const std::wstring& text) {
    for (wchar_t ch : text) m_data.push_back(static_cast<WORD>(ch));
    m_data.push_back(0);
}

void CDialogTemplate::AlignToDword() {
    // The vector's storage is DWORD aligned, so an even word index is a DWORD boundary.
    if (m_data.size() % 2 != 0) m_data.push_back(0);
}
