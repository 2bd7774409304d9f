#include "scan/categories/CategoryFonts.h"

#include "scan/Categories.h"
#include "scan/ScanManager.h"

#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

const std::wstring kMarker = L"QpxZqFont";
const std::wstring kFontsKey = L"HKEY_LOCAL_MACHINE\\" + FontsKeyPath;

class FontsTest : public RegistryFixture {
protected:
    REGSAM View() const { return IsWow64() ? KEY_WOW64_64KEY : 0; }
    void Font(const std::wstring& name, const std::wstring& data, DWORD type = REG_SZ) {
        SetTextIn(HKEY_LOCAL_MACHINE, FontsKeyPath, kMarker + name, data, View(), type);
    }
    Row Expect(const std::wstring& name, const std::wstring& data) {
        return {kProblemTypeFont, kFontsKey, kMarker + name, data, 0, {L"Missing font " + kMarker + name}};
    }
};

TEST_F(FontsTest, ReportsMissingAndEmptyFontsOnly) {
    const std::wstring fontsFolder = CFonts::GetFontsFolder();
    ASSERT_FALSE(fontsFolder.empty());
    ASSERT_EQ(L'\\', fontsFolder.back());
    const std::wstring presentBare = L"QpxZqPresentFont.ttf";
    MakeFile(fontsFolder + presentBare);
    const std::wstring presentFull = MakeFile(TempFolder() + L"\\QpxZqFontPresentFull.ttf");
    const std::wstring path259 = kGone + L"\\" + std::wstring(259 - kGone.size() - 5, L'p') + L".ttf";
    ASSERT_EQ(259u, path259.size());
    const std::wstring path260 = kGone + L"\\" + std::wstring(260 - kGone.size() - 5, L'q') + L".ttf";

    Font(L"A Missing (TrueType)", L"QpxZqGoneFont.ttf");
    Font(L"B Missing full", kGone + L"\\b.ttf");
    Font(L"C Empty", L"");
    Font(L"D Expand", kGone + L"\\d.fon", REG_EXPAND_SZ);
    Font(L"E Longest", path259);
    Font(L"F Present bare", presentBare);
    Font(L"G Present full", presentFull);
    Font(L"H Too long", path260);
    Font(L"I Multi", kGone + L"\\i.ttf", REG_MULTI_SZ);
    SetValueIn(HKEY_LOCAL_MACHINE, FontsKeyPath, kMarker + L"J Binary", REG_BINARY, TextBytes(kGone + L"\\j.ttf"),
               View());
    std::vector<BYTE> unterminated = TextBytes(kGone + L"\\k.ttf");
    unterminated.resize(unterminated.size() - 2);
    SetValueIn(HKEY_LOCAL_MACHINE, FontsKeyPath, kMarker + L"K Unterminated", REG_SZ, unterminated, View());

    Font(L"L Protected", kGone + L"\\QpxZqSfc.ttf");

    ScopedSfcProtection sfc;
    CFonts fonts;
    Bind(fonts);
    EXPECT_EQ(kScanFinished, fonts.Scan());
    EXPECT_EQ(fontsFolder, fonts.m_strFontsFolder);
    std::vector<Row> expected = {Expect(L"A Missing (TrueType)", L"QpxZqGoneFont.ttf"),
                                 Expect(L"B Missing full", kGone + L"\\b.ttf"), Expect(L"C Empty", L""),
                                 Expect(L"D Expand", kGone + L"\\d.fon"), Expect(L"E Longest", path259)};
    EXPECT_EQ(expected, RowsWith(fonts, kMarker));
}

TEST_F(FontsTest, ItemCountIsTheNumberOfFontValues) {
    CFonts before;
    const int count = before.GetItemCount();
    Font(L"Count one", L"x.ttf");
    Font(L"Count two", L"y.ttf");
    CFonts after;
    EXPECT_EQ(count + 2, after.GetItemCount());
}

TEST_F(FontsTest, OnlyThe64BitViewIsRead) {
    if (!IsWow64()) GTEST_SKIP() << "one view on 32-bit Windows";
    // Where the system keeps the font list apart per view, an entry seen only through the
    // 32-bit view is never reported.
    SetTextIn(HKEY_LOCAL_MACHINE, FontsKeyPath, kMarker + L"Only32", kGone + L"\\o.ttf", KEY_WOW64_32KEY);
    std::wstring seen;
    const bool shared =
        CCategory::ReadStringValue64(HKEY_LOCAL_MACHINE, FontsKeyPath, kMarker + L"Only32", seen) && !seen.empty();
    CFonts fonts;
    Bind(fonts);
    EXPECT_EQ(kScanFinished, fonts.Scan());
    std::vector<Row> rows = RowsWith(fonts, kMarker);
    if (shared) {
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(0, rows[0].b32Bit);
    } else {
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(FontsTest, StopBeforeOrDuringGivesTwo) {
    for (int i = 0; i < 300; ++i) Font(FormatString(L"Stop %03d", i), kGone + FormatString(L"\\s%03d.ttf", i));
    {
        CFonts fonts;
        Bind(fonts);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, fonts.Scan());
        EXPECT_TRUE(RowsWith(fonts, kMarker).empty());
        ResetEvent(m_stop);
    }
    CFonts fonts;
    Bind(fonts);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(fonts, [&] { return fonts.Scan(); }));
    const size_t found = RowsWith(fonts, kMarker).size();
    EXPECT_GE(fonts.GetProblemCount(), 1);
    EXPECT_LT(found, 300u);
}

TEST_F(FontsTest, RunsOnTheEngineWorker) {
    Font(L"Engine", L"QpxZqEngineGone.ttf");
    CategoryFactoryTable table;
    table.Set(CategoryBit::Fonts, &CreateFontsCategory);
    CScanManager engine(table);
    ASSERT_TRUE(engine.CreateCategories(CategoryBit::Fonts, 1));
    ASSERT_TRUE(engine.StartScan());
    ASSERT_TRUE(engine.WaitForWorkers(120000));
    CCategory* fonts = engine.GetCategoryByBit(CategoryBit::Fonts);
    ASSERT_NE(nullptr, fonts);
    EXPECT_EQ(std::vector<Row>{Expect(L"Engine", L"QpxZqEngineGone.ttf")}, RowsWith(*fonts, kMarker));
}

}  // namespace
