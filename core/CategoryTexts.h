// The category and problem text tables, filled once from the current language at start,
// and the fifteen application fonts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CKUVApp;

constexpr int kCategoryCount = 14;     // row i belongs to the category of mask bit 1 << i
constexpr int kProblemTypeCount = 44;  // row t belongs to entry type t (key number t + 1)

extern std::vector<std::wstring> CategoryNames;              // "IDS_ACTIVEX_COM" ...
extern std::vector<std::wstring> CategoryDescriptions;       // "IDS_DES_ACTIVEX_COM" ...
extern std::vector<std::wstring> CategoryShortDescriptions;  // "IDS_BDES_ACTIVEX_COM" ...
extern std::vector<std::wstring> ProblemDetailFormats;       // "IDS_PROBLEM_DETAIL_1" ...
extern std::vector<std::wstring> ProblemDescFormats;         // "IDS_PROBLEM_DESC_1" ...

// The word after "IDS_", "IDS_DES_" and "IDS_BDES_" of each category row.
extern const wchar_t* const CategoryKeyWords[kCategoryCount];

// Empties each table and appends the text of each of its keys (rows never shift: a missing
// text is an empty row).
void LoadCategoryTexts();
// The row of a table, or an empty text outside it.
std::wstring GetTableText(const std::vector<std::wstring>& table, int row);

// Creates m_AppFont1 .. m_AppFont15 from the language font: face "segoe UI" when
// app.m_bSegoeUiInstalled, otherwise the language text of "IDS_FONT_DIALOG_HEADINGS_XP".
// Language-dependent sizes follow app.m_nLanguageId. A font that cannot be made stays empty.
void CreateAppFonts(CKUVApp& app);
