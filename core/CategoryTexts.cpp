#include "core/CategoryTexts.h"

#include "core/App.h"
#include "core/LanguageTable.h"
#include "framework/Strings.h"

std::vector<std::wstring> CategoryNames;
std::vector<std::wstring> CategoryDescriptions;
std::vector<std::wstring> CategoryShortDescriptions;
std::vector<std::wstring> ProblemDetailFormats;
std::vector<std::wstring> ProblemDescFormats;

const wchar_t* const CategoryKeyWords[kCategoryCount] = {
    L"ACTIVEX_COM", L"APPLICATION", L"FILE_TYPE", L"FONTS",    L"HELP_FILES", L"HISTORYLIST", L"SHAREDFILES",
    L"SHORTCUTS",   L"SOFTWARE",    L"SOUNDS",    L"STARTMENU", L"STARTUP",   L"DEEP_SCAN",   L"CURRENTUSER",
};

namespace {

constexpr const wchar_t* kFaceSegoeUi = L"segoe UI";
constexpr const wchar_t* kFaceKeyWithoutSegoe = L"IDS_FONT_DIALOG_HEADINGS_XP";
// A face name has room for 31 characters and the terminator.
constexpr size_t kFaceChars = LF_FACESIZE - 1;

void FillCategoryTable(std::vector<std::wstring>& table, const wchar_t* prefix) {
    table.clear();
    for (const wchar_t* word : CategoryKeyWords) table.push_back(GetLangString(std::wstring(prefix) + word));
}

void FillProblemTable(std::vector<std::wstring>& table, const wchar_t* prefix) {
    table.clear();
    for (int t = 0; t < kProblemTypeCount; ++t) table.push_back(GetLangString(prefix + std::to_wstring(t + 1)));
}

void SetFace(LOGFONTW& lf, const std::wstring& face) {
    ZeroMemory(lf.lfFaceName, sizeof(lf.lfFaceName));
    lstrcpynW(lf.lfFaceName, face.substr(0, kFaceChars).c_str(), LF_FACESIZE);
}

}  // namespace

void LoadCategoryTexts() {
    FillCategoryTable(CategoryNames, L"IDS_");
    FillCategoryTable(CategoryDescriptions, L"IDS_DES_");
    FillCategoryTable(CategoryShortDescriptions, L"IDS_BDES_");
    FillProblemTable(ProblemDetailFormats, L"IDS_PROBLEM_DETAIL_");
    FillProblemTable(ProblemDescFormats, L"IDS_PROBLEM_DESC_");
}

std::wstring GetTableText(const std::vector<std::wstring>& table, int row) {
    if (row < 0 || static_cast<size_t>(row) >= table.size()) return std::wstring();
    return table[static_cast<size_t>(row)];
}

void CreateAppFonts(CKUVApp& app) {
    const bool segoe = app.m_bSegoeUiInstalled;
    LOGFONTW lf;
    GetLanguageLogFont(lf);
    // One record changed between creations: each font keeps what earlier steps set, as the
    // screens were drawn with. Without Segoe UI the language names the face of the first four.
    auto make = [&](UniqueFont& font, LONG height, LONG weight, bool lookUpFace) {
        if (segoe) SetFace(lf, kFaceSegoeUi);
        else if (lookUpFace) SetFace(lf, GetLangString(kFaceKeyWithoutSegoe));
        lf.lfHeight = height;
        lf.lfWeight = weight;
        font.Reset(CreateFontIndirectW(&lf));
    };
    const LONG headingWeight = segoe ? 700 : 600;
    make(app.m_AppFont2, -17, 600, true);
    make(app.m_AppFont3, -14, 600, true);
    make(app.m_AppFont1, segoe ? -19 : -17, headingWeight, true);
    make(app.m_AppFont5, -23, headingWeight, true);
    make(app.m_AppFont4, -21, headingWeight, false);
    make(app.m_AppFont6, -14, 400, false);
    make(app.m_AppFont11, -12, 400, false);
    make(app.m_AppFont10, -11, 400, false);
    make(app.m_AppFont9, -10, 400, false);
    make(app.m_AppFont12, -10, 700, false);
    make(app.m_AppFont13, -13, 400, false);
    make(app.m_AppFont14, -13, 700, false);
    make(app.m_AppFont15, -9, 400, false);
    make(app.m_AppFont8, -11, 400, false);
    const int id = app.m_nLanguageId;
    const bool lighterHeading = id == kLanguageItalian || id == kLanguageSpanish || id == kLanguageRussian;
    make(app.m_AppFont7, id == kLanguageEnglish ? -14 : -13, lighterHeading ? 500 : 700, false);
}
