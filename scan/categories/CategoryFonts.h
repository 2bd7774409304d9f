// Fonts: registered fonts whose font file is gone, or whose data is empty (entry type 23).
#pragma once

#include <string>

#include "scan/Category.h"

// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts" below HKEY_LOCAL_MACHINE.
extern const std::wstring FontsKeyPath;
constexpr int kProblemTypeFont = 23;

class CFonts : public CCategory {
public:
    CFonts();
    ~CFonts() override;

    // Under WOW64 the result of Scan64; otherwise the walk in the process's own view.
    int Scan() override;
    // Value names of the Fonts key (the 64-bit view under WOW64); 0 when it does not open.
    int GetItemCount() override;
    // The walk through the 64-bit view only: the font list has no 32-bit twin worth a pass.
    int Scan64();

    // The fonts shell folder with a trailing backslash, or empty when the shell has none.
    static std::wstring GetFontsFolder();

    std::wstring m_strFontsFolder;  // filled by the first scan that gets a folder

private:
    int ScanFontsKey(REGSAM access);
};

