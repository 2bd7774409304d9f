// Builds a dialog template in memory (the classic DLGTEMPLATE layout), for dialogs that
// have no template resource: a pop-up or child with a few standard controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CDialogTemplate {
public:
    // Sizes are dialog units. With a font name the template carries DS_SETFONT.
    CDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const std::wstring& title,
                    const std::wstring& fontName = L"MS Shell Dlg", WORD pointSize = 8);

    // Standard control classes by their predefined atoms.
    enum : WORD { kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082 };
    void AddControl(WORD classAtom, const std::wstring& text, WORD id, DWORD style, short x, short y, short cx,
                    short cy, DWORD exStyle = 0);

    const std::vector<WORD>& Data() const { return m_data; }

private:
    void AppendString(const std::wstring& text);
    void AlignToDword();

    std::vector<WORD> m_data;
};
