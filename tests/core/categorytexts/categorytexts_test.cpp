#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/CategoryTexts.h"
#include "core/LanguageTable.h"
#include "framework/File.h"
#include "tests/core/coresupport/CoreTestEnv.h"

namespace {

void WriteIni(const std::wstring& path, const std::wstring& body) { ASSERT_TRUE(coretest::WriteUtf16Ini(path, body)); }

void SetLangId(const std::wstring& langKey, DWORD id) {
    ASSERT_TRUE(coretest::SetRegDword(HKEY_CURRENT_USER, langKey, L"LangID", id));
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        ini = env.AppData() + L"\\tables_qpx.ini";
        Table().SetFile(true, L"");  // empties the cache
        Table().SetFile(false, L"");
    }
    void TearDown() override {
        Table().SetFile(true, L"");
        Table().SetFile(false, L"");
        CKUVApp& app = GetApp();
        app.m_nLanguageId = 0;
        app.m_bSegoeUiInstalled = false;
        for (int i = 1; i <= kAppFontCount; ++i) FontSlot(app, i).Reset();
    }
    static CLanguageTable& Table() { return GetApp().m_LanguageTable; }
    static UniqueFont& FontSlot(CKUVApp& app, int n) {
        UniqueFont* fonts[] = {&app.m_AppFont1,  &app.m_AppFont2,  &app.m_AppFont3,  &app.m_AppFont4,
                               &app.m_AppFont5,  &app.m_AppFont6,  &app.m_AppFont7,  &app.m_AppFont8,
                               &app.m_AppFont9,  &app.m_AppFont10, &app.m_AppFont11, &app.m_AppFont12,
                               &app.m_AppFont13, &app.m_AppFont14, &app.m_AppFont15};
        return *fonts[n - 1];
    }

    coretest::ScratchEnvironment env;
    std::wstring ini;
};

TEST_F(Tables, RowsFollowTheKeyOrder) {
    std::wstring body = L"[RESOURCESTRING]\r\n";
    for (int i = 0; i < kCategoryCount; ++i) {
        const std::wstring word = CategoryKeyWords[i];
        if (i == 5) continue;  // one category without any texts: its rows stay, empty
        body += L"IDS_" + word + L"=Name " + std::to_wstring(i) + L"\r\n";
        body += L"IDS_DES_" + word + L"=Description " + std::to_wstring(i) + L"\r\n";
        body += L"IDS_BDES_" + word + L"=Short " + std::to_wstring(i) + L"\r\n";
    }
    for (int n = 1; n <= kProblemTypeCount; ++n) {
        body += L"IDS_PROBLEM_DESC_" + std::to_wstring(n) + L"=desc %s " + std::to_wstring(n) + L"\r\n";
        body += L"IDS_PROBLEM_DETAIL_" + std::to_wstring(n) + L"=detail " + std::to_wstring(n) + L"\r\n";
    }
    WriteIni(ini, body);
    Table().SetFile(false, ini);
    CategoryNames = {L"stale"};
    LoadCategoryTexts();
    ASSERT_EQ(CategoryNames.size(), 14u);
    ASSERT_EQ(CategoryDescriptions.size(), 14u);
    ASSERT_EQ(CategoryShortDescriptions.size(), 14u);
    ASSERT_EQ(ProblemDescFormats.size(), 44u);
    ASSERT_EQ(ProblemDetailFormats.size(), 44u);
    EXPECT_EQ(CategoryNames[0], L"Name 0");
    EXPECT_EQ(CategoryDescriptions[13], L"Description 13");
    EXPECT_EQ(CategoryShortDescriptions[12], L"Short 12");
    EXPECT_EQ(CategoryNames[5], L"");
    EXPECT_EQ(CategoryNames[6], L"Name 6");
    EXPECT_EQ(ProblemDescFormats[0], L"desc %s 1");  // placeholders kept as they are
    EXPECT_EQ(ProblemDescFormats[43], L"desc %s 44");
    EXPECT_EQ(ProblemDetailFormats[43], L"detail 44");
    EXPECT_EQ(GetTableText(ProblemDescFormats, 44), L"");
    EXPECT_EQ(GetTableText(ProblemDescFormats, -1), L"");
    EXPECT_STREQ(CategoryKeyWords[0], L"ACTIVEX_COM");
    EXPECT_STREQ(CategoryKeyWords[13], L"CURRENTUSER");
}

struct Expected {
    int height;
    int weight;
};

void CheckFonts(CKUVApp& app, const Expected (&table)[kAppFontCount], const std::wstring& face, int charSet,
                const char* what) {
    for (int n = 1; n <= kAppFontCount; ++n) {
        HFONT f = app.GetAppFont(n);
        ASSERT_NE(f, nullptr) << what << " font " << n;
        LOGFONTW lf{};
        ASSERT_EQ(GetObjectW(f, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
        EXPECT_EQ(lf.lfHeight, table[n - 1].height) << what << " font " << n;
        EXPECT_EQ(lf.lfWeight, table[n - 1].weight) << what << " font " << n;
        EXPECT_EQ(lf.lfCharSet, charSet) << what << " font " << n;
        EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY) << what << " font " << n;
        EXPECT_EQ(std::wstring(lf.lfFaceName), face) << what << " font " << n;
    }
}

TEST_F(Tables, FontTable) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_FONT_DIALOG_HEADINGS_XP=Tahoma\r\n");
    Table().SetFile(false, ini);
    CKUVApp& app = GetApp();
    const std::wstring langKey = GetProductSubKeyPath(L"LANG");

    const Expected englishSegoe[kAppFontCount] = {{-19, 700}, {-17, 600}, {-14, 600}, {-21, 700}, {-23, 700},
                                                  {-14, 400}, {-14, 700}, {-11, 400}, {-10, 400}, {-11, 400},
                                                  {-12, 400}, {-10, 700}, {-13, 400}, {-13, 700}, {-9, 400}};
    const Expected englishPlain[kAppFontCount] = {{-17, 600}, {-17, 600}, {-14, 600}, {-21, 600}, {-23, 600},
                                                  {-14, 400}, {-14, 700}, {-11, 400}, {-10, 400}, {-11, 400},
                                                  {-12, 400}, {-10, 700}, {-13, 400}, {-13, 700}, {-9, 400}};
    Expected russianSegoe[kAppFontCount];
    Expected russianPlain[kAppFontCount];
    for (int i = 0; i < kAppFontCount; ++i) {
        russianSegoe[i] = englishSegoe[i];
        russianPlain[i] = englishPlain[i];
    }
    russianSegoe[6] = russianPlain[6] = {-13, 500};

    app.m_nLanguageId = 0;
    app.m_bSegoeUiInstalled = true;
    CreateAppFonts(app);
    CheckFonts(app, englishSegoe, L"segoe UI", 1, "English, Segoe UI");
    app.m_bSegoeUiInstalled = false;
    CreateAppFonts(app);
    CheckFonts(app, englishPlain, L"Tahoma", 1, "English, no Segoe UI");

    SetLangId(langKey, 14);
    app.m_nLanguageId = 14;
    app.m_bSegoeUiInstalled = true;
    CreateAppFonts(app);
    CheckFonts(app, russianSegoe, L"segoe UI", 204, "Russian, Segoe UI");
    app.m_bSegoeUiInstalled = false;
    CreateAppFonts(app);
    CheckFonts(app, russianPlain, L"Tahoma", 204, "Russian, no Segoe UI");

    // Italian and Spanish share the lighter heading of Russian; other languages the bold one.
    for (int id : {6, 10, 5}) {
        SetLangId(langKey, static_cast<DWORD>(id));
        app.m_nLanguageId = id;
        CreateAppFonts(app);
        LOGFONTW lf{};
        GetObjectW(app.GetAppFont(7), sizeof(lf), &lf);
        EXPECT_EQ(lf.lfHeight, -13) << id;
        EXPECT_EQ(lf.lfWeight, id == 5 ? 700 : 500) << id;
    }
}

TEST_F(Tables, FaceNameFromTheLanguageIsCut) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_FONT_DIALOG_HEADINGS_XP=" + std::wstring(40, L'F') + L"\r\n");
    Table().SetFile(false, ini);
    CKUVApp& app = GetApp();
    app.m_bSegoeUiInstalled = false;
    CreateAppFonts(app);
    LOGFONTW lf{};
    ASSERT_NE(app.GetAppFont(15), nullptr);
    GetObjectW(app.GetAppFont(15), sizeof(lf), &lf);
    EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(31, L'F'));
    EXPECT_EQ(app.GetAppFont(0), nullptr);
    EXPECT_EQ(app.GetAppFont(16), nullptr);
}

// ---- the shipped English language file

std::vector<uint8_t> ShippedEnglish() {
    std::vector<uint8_t> b;
    ReadWholeFile(L"eng_qpx.ini", b);
    return b;
}

// Conversions a text asks to be filled (%% is none).
int CountConversions(const std::wstring& text) {
    int n = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'%') continue;
        if (text[i + 1] == L'%') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

TEST(ShippedEnglish, IsUtf16WithMarkAndFillsTheTables) {
    const std::vector<uint8_t> bytes = ShippedEnglish();
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes.size() % 2, 0u);

    wchar_t full[MAX_PATH];
    GetFullPathNameW(L"eng_qpx.ini", MAX_PATH, full, nullptr);
    CLanguageTable& table = GetApp().m_LanguageTable;
    table.SetFile(true, L"");
    table.SetFile(false, full);
    EXPECT_EQ(table.GetString(L"AFX_IDS_APP_TITLE", kLangSection), L"Quenmark Pro");
    LoadCategoryTexts();
    for (int i = 0; i < kCategoryCount; ++i) {
        EXPECT_FALSE(CategoryNames[i].empty()) << i;
        EXPECT_FALSE(CategoryDescriptions[i].empty()) << i;
        EXPECT_FALSE(CategoryShortDescriptions[i].empty()) << i;
    }
    // How many texts each entry type's description and detail are given (0 to 43).
    const int descArgs[kProblemTypeCount] = {2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 0, 2, 1, 1, 1, 1, 1, 2,
                                             1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 2, 0, 1, 2, 1, 1, 2, 1, 3, 3};
    const int detailArgs[kProblemTypeCount] = {3, 2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 2, 2, 3, 1, 2, 1, 2, 1, 2, 1, 2,
                                               3, 3, 2, 2, 2, 2, 3, 1, 1, 1, 1, 2, 2, 1, 2, 2, 1, 2, 2, 3, 3, 3};
    for (int t = 0; t < kProblemTypeCount; ++t) {
        EXPECT_FALSE(ProblemDescFormats[t].empty()) << t;
        EXPECT_FALSE(ProblemDetailFormats[t].empty()) << t;
        EXPECT_EQ(CountConversions(ProblemDescFormats[t]), descArgs[t]) << "description of type " << t;
        EXPECT_EQ(CountConversions(ProblemDetailFormats[t]), detailArgs[t]) << "detail of type " << t;
    }
    // The other texts that screens use as formats, with the number of values they are given.
    struct Format {
        const wchar_t* key;
        int conversions;
    } formats[] = {
        {L"IDS_DAYSAGO", 1},          {L"IDS_ERRORCOUNT", 1},          {L"IDS_ERRORCOUNTS", 1},
        {L"IDS_KUV_FOUND_NUM", 2},    {L"IDS_ERR_FOUND", 1},           {L"IDS_NOT_SCANNED", 1},
        {L"IDS_ERRORS_PROCESSED", 2}, {L"IDS_FEEDBAKNAG_DESC", 1},     {L"IDS_STR_REGDEFRAG_SUB_HEADING", 1},
        {L"IDS_MISSING_SHARED_FILE", 1}, {L"IDS_STARTMENU_HIST", 2},   {L"IDS_FRGMENTATION", 1},
        {L"SCANTAB3ERRCOUNT", 1},     {L"SCANTAB3LISTFILESIZE", 2},    {L"IDS_REG_DEFRAG_KEY_COUNT", 1},
        {L"IDS_REG_DEFRAG_PROGRESS", 1}, {L"IDS_DEFRAG_BTN_FIX_ERRORS", 1},
    };
    for (const auto& f : formats) EXPECT_EQ(CountConversions(table.GetString(f.key, kLangSection)), f.conversions) << f.key;
    EXPECT_NE(table.GetString(L"string34", kLangSection).find(L"N_ERR_DONOTTRANSLATE"), std::wstring::npos);
    EXPECT_EQ(table.GetString(L"IDC_BTN_OPTIMIZE", L"IDD_SCANTAB3_RESULTS"), L"Optimize Now");
    // Texts that another text follows directly keep their separator.
    EXPECT_EQ(table.GetString(L"IDS_ENG_MISSING_FILE", kLangSection).back(), L'\u00A0');

    const std::wstring support = table.GetString(L"string111", kLangSection, true);
    table.SetFile(true, L"");
    table.SetFile(false, L"");
    EXPECT_NE(support.find(kSupportNumberPlaceholder), std::wstring::npos);
}

}  // namespace
