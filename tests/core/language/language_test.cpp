/*
 * Checks how translated texts, the chosen language, its font and the app title reach the program.
 * The text tests write a small UTF-16 language file into a scratch folder, point a CLanguageTable
 * at it with SetFile and compare what the lookups return. SetFile has to come first, since it also
 * decides whether an earlier cache file is loaded. GetLangString and TranslateKeys read the table
 * inside GetApp(), so that table, the support numbers and the message box hook are shared state
 * which the fixture resets around each test. The tests for language id, code and font steer the
 * program through values under the scratch LANG registry key instead.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "framework/Archive.h"
#include "framework/File.h"
#include "framework/Thread.h"
#include "tests/core/coresupport/CoreTestEnv.h"

namespace {

// ASSERT_TRUE returns only from the function it stands in, so a failed write marks the test as
// failed but the calling test still runs on. The same holds for SetDword and SetString below.
void WriteIni(const std::wstring& path, const std::wstring& body) { ASSERT_TRUE(coretest::WriteUtf16Ini(path, body)); }

// Plain globals, because the hook is a bare function pointer and cannot carry a fixture pointer.
// SetUp zeroes the counter but not the text, so check g_lastMessage only after the counter has
// moved.
int g_messageBoxes = 0;
std::wstring g_lastMessage;
// Takes the place of the real message box, which would wait for a click and stall the run. IDOK is
// the answer a user would give.
int CountingMessageBox(HWND, const wchar_t* text, const wchar_t*, UINT) {
    ++g_messageBoxes;
    g_lastMessage = text;
    return IDOK;
}

void SetDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value) {
    ASSERT_TRUE(coretest::SetRegDword(root, path, name, value));
}

void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    ASSERT_TRUE(coretest::SetRegString(root, path, name, value));
}

// The env member is built before SetUp runs and destroyed after TearDown. The scratch paths are
// therefore in force for the whole of both, including the emptying of the app's table.
class Language : public ::testing::Test {
protected:
    void SetUp() override {
        previousBox = SetLangMessageBox(&CountingMessageBox);
        g_messageBoxes = 0;
        ini = env.AppData() + L"\\qpxtest_lang.ini";
        // Must be asked for after env has switched the product key paths; a path taken earlier
        // would lead to the real LANG key.
        langKey = GetProductSubKeyPath(L"LANG");
        // GetApp() outlives each test, so a text cached by one test could otherwise answer a
        // lookup in the next.
        EmptyAppTable();
    }
    // Setting a file with the cache flag empties the cache; the flag is then cleared again.
    static void EmptyAppTable() {
        GetApp().m_LanguageTable.SetFile(true, L"");
        GetApp().m_LanguageTable.SetFile(false, L"");
    }
    void TearDown() override {
        // The hook, table, language id and support numbers belong to the process and not to the
        // fixture, so each is put back by hand.
        SetLangMessageBox(previousBox);
        CKUVApp& app = GetApp();
        EmptyAppTable();
        app.m_nLanguageId = 0;
        app.SetSupportNumbers(L"", L"");
    }

    coretest::ScratchEnvironment env;
    LangMessageBoxFn previousBox = nullptr;
    std::wstring ini;
    std::wstring langKey;
};

TEST_F(Language, EscapesQuotesAndTrimming) {
    // Two layers of escaping meet here. The source a\\\\nb puts a\\nb in the file: two
    // backslashes, then n. Replacing "\n" first takes the second backslash with the n and leaves
    // a, one backslash, a line feed, b. With "\\" replaced first, the remaining backslash and n
    // would become the line feed and no backslash would survive. The Tabs line shows that trimming
    // comes after the escapes: its tabs exist only once \t has been replaced, and they are gone
    // from the result.
    WriteIni(ini,
             L"[RESOURCESTRING]\r\n"
             L"Escapes=a\\\\nb\r\n"
             L"Lines=line1\\r\\nline2\r\n"
             L"Tabs=\\tX\\t\r\n"
             L"Folder=C:\\\\Temp\r\n"
             L"Quote=\"hello\r\n"
             L"Spaced=   inner  text   \r\n"
             L"Empty=\r\n"
             L"Format=%d of %s\r\n"
             L"Unicode=\u0420\u0443\u0441\u0441\u043A\u0438\u0439\r\n"
             L"Prefix=Missing file:\u00A0\r\n"
             L"[OTHER]\r\n"
             L"Escapes=other section\r\n");
    CLanguageTable table;
    table.SetFile(false, ini);
    struct Case {
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"Escapes", L"a\\\nb"},  // "\n" goes before "\\"
        {L"Lines", L"line1\r\nline2"},
        {L"Tabs", L"X"},
        {L"Folder", L"C:\\Temp"},
        {L"Quote", L"hello"},  // the quote turned blank, then trimmed
        {L"Spaced", L"inner  text"},
        {L"Empty", L""},
        {L"Missing", L""},
        {L"Format", L"%d of %s"},
        {L"Unicode", L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
        // A text that is followed directly by another keeps its separator as a no-break space.
        {L"Prefix", L"Missing file:\u00A0"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.GetString(c.key, kLangSection), c.expected) << c.key;
    // A dialog's own section ("IDCANCEL" is "Stop" there and "Cancel" in the main one) never
    // hands its text to the other section, in either order, nor into the cache.
    EXPECT_EQ(table.GetString(L"Escapes", L"OTHER"), L"other section");
    EXPECT_EQ(table.GetString(L"Escapes", kLangSection), L"a\\\nb");
    // The first table had the main section's text cached before OTHER was asked for. This one asks
    // for OTHER first, and the count of 1 shows that only the main section's lookup was stored.
    CLanguageTable fresh;
    fresh.SetFile(false, ini);
    EXPECT_EQ(fresh.GetString(L"Escapes", L"OTHER"), L"other section");
    EXPECT_EQ(fresh.GetString(L"Escapes", kLangSection), L"a\\\nb");
    EXPECT_EQ(fresh.CachedCount(), 1u);
    // Neither the missing key nor the empty value above may raise a message; that is kept for an
    // empty key.
    EXPECT_EQ(g_messageBoxes, 0);
}

TEST_F(Language, LongValuesAreCutAndKeysAreCaseSensitiveInTheCache) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nLong=" + std::wstring(5000, L'w') + L"\r\nIDS_Case=found\r\n");
    CLanguageTable table;
    table.SetFile(false, ini);
    EXPECT_EQ(table.GetString(L"Long", kLangSection), std::wstring(4095, L'w'));
    EXPECT_EQ(table.GetString(L"IDS_Case", kLangSection), L"found");
    EXPECT_EQ(table.GetString(L"ids_case", kLangSection), L"found");
    // Long, IDS_Case and ids_case make three entries: the file lookup ignores case, but the cache
    // stores each spelling under its own key.
    EXPECT_EQ(table.CachedCount(), 3u);
}

TEST_F(Language, MissingFileGivesEmptyTexts) {
    CLanguageTable table;
    table.SetFile(true, env.AppData() + L"\\no_such_qpx.ini");
    EXPECT_EQ(table.GetString(L"IDS_EMPTY_KEY", kLangSection), L"");
    table.SaveCache();
    EXPECT_FALSE(FileExists(table.GetCacheFilePath()));
    CLanguageTable none;  // no file at all: never falls back to win.ini
    // [Mail] MAPI is an entry that win.ini commonly holds, so a fallback to that file would show
    // up as a text here.
    EXPECT_EQ(none.GetString(L"MAPI", L"Mail"), L"");
}

TEST_F(Language, ProgramWideLookups) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_YES=Yes\r\nIDS_NO=No\r\n[PAGE]\r\nstring1=Page text\r\n");
    CKUVApp& app = GetApp();
    app.m_LanguageTable.SetFile(false, ini);

    EXPECT_EQ(GetLangString(L"IDS_YES"), L"Yes");
    EXPECT_EQ(GetLangString(L"IDS_MISSING", L"", L"the default"), L"");  // never the default
    EXPECT_EQ(GetLangString(L"string1", L"PAGE"), L"Page text");
    EXPECT_EQ(g_messageBoxes, 0);

    EXPECT_EQ(GetLangString(L""), L"");
    EXPECT_EQ(g_messageBoxes, 1);
    EXPECT_EQ(g_lastMessage, kEmptyKeyMessage);

    std::vector<std::wstring> keys = {L"IDS_NO", L"IDS_MISSING", L"IDS_YES"};
    // The result counts the keys handled, not the texts found: IDS_MISSING becomes an empty string
    // in place and still counts.
    EXPECT_EQ(TranslateKeys(keys), 3);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"No", L"", L"Yes"}));
    std::vector<std::wstring> none;
    EXPECT_EQ(TranslateKeys(none), 0);
}

TEST_F(Language, SupportNumberRule) {
    const std::wstring text = std::wstring(L"Call us toll-free: ") + kSupportNumberPlaceholder + L".";
    WriteIni(ini, L"[RESOURCESTRING]\r\nstring111=" + text + L"\r\nstring134=" + text + L"\r\nstring129=" +
                      text + L"\r\nstring12=" + text + L"\r\n");
    CKUVApp& app = GetApp();
    app.m_LanguageTable.SetFile(false, ini);
    struct Case {
        int id;
        const wchar_t* telNo;
        const wchar_t* telNoSpain;
        std::wstring expected;
    } cases[] = {
        {0, L"1-888-555-0100", L"900 555 010", L"Call us toll-free: 1-888-555-0100."},
        {0, L"", L"900 555 010", text},  // no number: the placeholder stays
        {10, L"1-888-555-0100", L"900 555 010", L"Call us toll-free: 900 555 010."},
        {10, L"1-888-555-0100", L"", text},
        {5, L"1-888-555-0100", L"900 555 010", L""},  // other languages show no number text
    };
    // The table is not reloaded between rounds, so a cached text would carry one round's number
    // into the next. STRING134 shows that the special keys are matched without regard to case.
    // Only string12 enters the cache, which is why the count after all rounds is 1.
    for (const auto& c : cases) {
        app.m_nLanguageId = c.id;
        app.SetSupportNumbers(c.telNo, c.telNoSpain);
        for (const wchar_t* key : {L"string111", L"string134", L"string129", L"STRING134"})
            EXPECT_EQ(GetLangString(key), c.expected) << c.id << " " << key;
        // Any other key keeps the placeholder whatever the language.
        EXPECT_EQ(GetLangString(L"string12"), text) << c.id;
    }
    // The three texts are never cached: a number that arrives later shows at once.
    EXPECT_EQ(app.m_LanguageTable.CachedCount(), 1u);
}

TEST_F(Language, CacheFileReusedThenDroppedWhenTheFileChanges) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_A=Alpha\r\nIDS_B=Bravo\r\n");
    std::wstring cacheFile;
    {
        CLanguageTable table;
        table.SetFile(true, ini);
        cacheFile = table.GetCacheFilePath();
        // The cache file takes the language file's base name and sits in the data folder, so
        // language files of the same name in different folders compete for one cache file.
        EXPECT_EQ(cacheFile, env.DataFolder() + L"\\qpxtest_lang.dat");
        EXPECT_EQ(table.CachedCount(), 0u);
        EXPECT_EQ(table.GetString(L"IDS_A", kLangSection), L"Alpha");
        EXPECT_EQ(table.GetString(L"IDS_B", kLangSection), L"Bravo");
        table.SaveCache();
    }
    ASSERT_TRUE(FileExists(cacheFile));

    // Same size and time: the texts come from the cache file. Rewrite the file with other
    // texts of the same length and put the old time back to show where they come from.
    FILETIME written{};
    {
        HANDLE h = CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        GetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
    }
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_A=alpha\r\nIDS_B=bravo\r\n");
    {
        // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs. The handle shares nothing, so it
        // has to be closed before the table can open the file.
        HANDLE h = CreateFileW(ini.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
    }
    {
        CLanguageTable table;
        table.SetFile(true, ini);
        // Two texts before any lookup: SetFile itself loaded them from the cache file.
        EXPECT_EQ(table.CachedCount(), 2u);
        EXPECT_EQ(table.GetString(L"IDS_A", kLangSection), L"Alpha");
        EXPECT_EQ(table.GetString(L"IDS_A", kLangSection, true), L"alpha");  // no-cache reads the file
    }

    // The file changed (size): the cache file is ignored and every text read afresh.
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_A=Alpha 2\r\nIDS_B=Bravo 2\r\n");
    {
        CLanguageTable table;
        table.SetFile(true, ini);
        EXPECT_EQ(table.CachedCount(), 0u);
        EXPECT_EQ(table.GetString(L"IDS_A", kLangSection), L"Alpha 2");
        table.SaveCache();  // rewritten for the new file
    }
    {
        CLanguageTable table;
        table.SetFile(true, ini);
        // One text and not two, because only IDS_A was looked up before the save. The cache holds
        // what was asked for, not the whole section.
        EXPECT_EQ(table.CachedCount(), 1u);
    }

    // Another language file of the same name elsewhere does not take this cache.
    const std::wstring other = env.AppData() + L"\\sub";
    CreateDirectoryW(other.c_str(), nullptr);
    // CopyFileW keeps the last-write time, so size and time both match the cached ones and only
    // the path tells the two files apart.
    CopyFileW(ini.c_str(), (other + L"\\qpxtest_lang.ini").c_str(), FALSE);
    {
        CLanguageTable table;
        table.SetFile(true, other + L"\\qpxtest_lang.ini");
        EXPECT_EQ(table.CachedCount(), 0u);
    }
}

TEST_F(Language, DamagedCacheFilesAreIgnored) {
    WriteIni(ini, L"[RESOURCESTRING]\r\nIDS_A=Alpha\r\n");
    std::wstring cacheFile;
    std::vector<uint8_t> good;
    {
        CLanguageTable table;
        table.SetFile(true, ini);
        // The result is not needed; the lookup puts a text in the cache so that SaveCache has
        // something to write.
        table.GetString(L"IDS_A", kLangSection);
        table.SaveCache();
        cacheFile = table.GetCacheFilePath();
        ASSERT_TRUE(ReadWholeFile(cacheFile, good));
    }
    // The header of the good file, then a map whose count claims far more than is there.
    ArchiveReader probe(good);
    std::wstring path;
    uint64_t size = 0;
    int64_t time = 0;
    ASSERT_TRUE(probe.ReadString(path) && probe.ReadUInt64(size) && probe.ReadTime(time));
    std::vector<uint8_t> header(good.begin(), good.begin() + probe.Position());
    std::vector<uint8_t> hugeCount = header;
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) hugeCount.push_back(b);
    std::vector<uint8_t> hugeString = header;
    for (uint8_t b : {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) hugeString.push_back(b);

    // The cuts fall inside the header, three bytes before the end, and right after the header
    // where the map should begin.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 5),
        std::vector<uint8_t>(good.begin(), good.end() - 3),
        header,
        hugeCount,
        hugeString,
        std::vector<uint8_t>(4096, 0xFF),
    };
    // Each round overwrites the cache file and loads it into a new table. Damage must leave the
    // table empty, and the text must then come from the language file.
    for (size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_TRUE(WriteWholeFile(cacheFile, damaged[i]));
        CLanguageTable table;
        table.SetFile(true, ini);
        EXPECT_EQ(table.CachedCount(), 0u) << i;
        EXPECT_EQ(table.GetString(L"IDS_A", kLangSection), L"Alpha") << i;
    }
}

TEST_F(Language, LanguageIdBounds) {
    EXPECT_EQ(GetLanguageId(), 0);
    struct Case {
        DWORD hklm;  // ~0u: not written
        DWORD hkcu;
        int expected;
    } cases[] = {
        {3, ~0u, 3}, {3, 5, 5}, {3, 20, 0}, {20, ~0u, 0}, {19, ~0u, 19}, {0xFFFFFFFF - 1, 14, 14}, {7, 0, 0},
    };
    // A written HKCU value wins over HKLM, even when it is 0 (7 and 0 give 0). It also wins when
    // out of range: 3 and 20 give 0, with no return to the 3. Ids 0 to 19 are accepted. The large
    // HKLM value is one below 0xFFFFFFFF because that number marks "not written" in this table.
    for (const auto& c : cases) {
        // Both keys go first, or a value from the previous case would still be there when this one
        // leaves it unwritten.
        DeleteRegTree(HKEY_LOCAL_MACHINE, langKey.c_str(), 0);
        DeleteRegTree(HKEY_CURRENT_USER, langKey.c_str(), 0);
        if (c.hklm != ~0u) SetDword(HKEY_LOCAL_MACHINE, langKey, L"LangID", c.hklm);
        if (c.hkcu != ~0u) SetDword(HKEY_CURRENT_USER, langKey, L"LangID", c.hkcu);
        EXPECT_EQ(GetLanguageId(), c.expected) << c.hklm << " " << c.hkcu;
    }
    // Read on every call.
    SetDword(HKEY_CURRENT_USER, langKey, L"LangID", 9);
    EXPECT_EQ(GetLanguageId(), 9);
    EXPECT_STREQ(GetLanguageEntry(GetLanguageId()).fileName, L"Portuguese_qpx.ini");
    EXPECT_STREQ(GetLanguageEntry(-1).fileName, L"eng_qpx.ini");
    EXPECT_STREQ(GetLanguageEntry(20).fileName, L"eng_qpx.ini");
}

TEST_F(Language, LanguageCodeIsReadOnEveryCall) {
    EXPECT_EQ(GetLanguageCode(), L"en");
    SetString(HKEY_CURRENT_USER, langKey, L"LangCode", L"de");
    EXPECT_EQ(GetLanguageCode(), L"de");
    SetString(HKEY_CURRENT_USER, langKey, L"LangCode", L"ptbr");
    EXPECT_EQ(GetLanguageCode(), L"ptbr");
    // With the whole key gone the code falls back to "en", so the last value read is not
    // remembered.
    DeleteRegTree(HKEY_CURRENT_USER, langKey.c_str(), 0);
    EXPECT_EQ(GetLanguageCode(), L"en");
}

TEST_F(Language, LanguageListRows) {
    struct Case {
        int id;
        const wchar_t* code;
        const wchar_t* file;
        const char* locale;
        int height;
        int charSet;
    } cases[] = {
        {0, L"en", L"eng_qpx.ini", "english", -12, 1},
        {1, L"zhtw", L"traditionalcn_qpx_zh-tw.ini", "chinese-traditional", -12, 136},
        {3, L"nl", L"Dutch_qpx.ini", "dutch", -11, 1},
        {7, L"ja", L"Japanese_qpx.ini", "japanese", -12, 128},
        {9, L"ptbr", L"Portuguese_qpx.ini", "portuguese", -12, 1},
        {10, L"es", L"spanish_qpx.ini", "spanish", -11, 1},
        {12, L"fi", L"Finnish_qpx_fi.ini", "finnish", -12, 1},
        {13, L"pt", L"portugese_qpx_pt.ini", "portuguese", -12, 1},
        {14, L"ru", L"russian_qpx_ru.ini", "russian", -11, 204},
        {15, L"el", L"greek_qpx_el.ini", "greek", -12, 161},
        {16, L"tr", L"Turkish_qpx_tr.ini", "turkish", -12, 162},
        {17, L"pl", L"polish_qpx_pl.ini", "polish", -12, 238},
        {18, L"ko", L"korean_qpx_ko.ini", "korean", -12, 129},
        {19, L"zhcn", L"Chinese_qpx.ini", "chinese-simplified", -12, 136},
    };
    // The id is the row's index and is also what the registry stores as LangID, so moving a row
    // would change the language of existing settings. Rows 9 and 13 share a locale name and differ
    // in code and file.
    for (const auto& c : cases) {
        const LanguageEntry& e = LanguageList[c.id];
        EXPECT_STREQ(e.code, c.code) << c.id;
        EXPECT_STREQ(e.fileName, c.file) << c.id;
        EXPECT_STREQ(e.localeName, c.locale) << c.id;
        EXPECT_STREQ(e.faceName, L"Arial") << c.id;
        EXPECT_EQ(e.fontHeight, c.height) << c.id;
        EXPECT_EQ(e.charSet, c.charSet) << c.id;
    }
    EXPECT_STREQ(LanguageList[14].displayName, L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 (Russian)");
    EXPECT_STREQ(LanguageList[18].displayName, L"\uD55C\uAD6D\uC5B4(Korean)");
}

TEST_F(Language, LogFontFollowsTheLanguage) {
    LOGFONTW lf;
    // Filled with junk so that a field the function forgets to set is noticed. "Arial" and its
    // terminator take indexes 0 to 5, so a zero at index 6 shows that the rest of the name is
    // cleared too.
    memset(&lf, 0x33, sizeof(lf));
    GetLanguageLogFont(lf);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfQuality, 5);
    EXPECT_STREQ(lf.lfFaceName, L"Arial");
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfFaceName[6], 0);

    SetDword(HKEY_CURRENT_USER, langKey, L"LangID", 14);
    GetLanguageLogFont(lf);
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(lf.lfCharSet, 204);
}

TEST_F(Language, TextWidthRule) {
    HWND wnd = CreateWindowExW(0, L"STATIC", L"Own window text", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(wnd, nullptr);
    LOGFONTW lf;
    GetLanguageLogFont(lf);
    UniqueFont font(CreateFontIndirectW(&lf));
    // DT_CALCRECT only measures and draws nothing. The font must be selected first, as the width
    // depends on it, and the old one goes back before the DC is released.
    auto measure = [&](const std::wstring& text) {
        HDC dc = GetDC(wnd);
        HGDIOBJ old = SelectObject(dc, font.Get());
        RECT rc{};
        DrawTextW(dc, text.c_str(), -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        SelectObject(dc, old);
        ReleaseDC(wnd, dc);
        return static_cast<int>(rc.right - rc.left);
    };
    const std::wstring text = L"Scan Registry Now";
    const int w = measure(text);
    ASSERT_GT(w, 10);
    // With a text 100 wide, a width of 106 leaves 100 after the 6 are taken off, which is enough,
    // so 106 comes back. A width of 105 leaves 99, and the result is 109.
    EXPECT_EQ(CalcTextWidth(wnd, text, font.Get(), w + 6), w + 6);   // width - 6 covers it
    EXPECT_EQ(CalcTextWidth(wnd, text, font.Get(), w + 5), w + 9);   // it does not
    EXPECT_EQ(CalcTextWidth(wnd, text, nullptr, w + 6), w + 6);      // the language font is the same
    EXPECT_EQ(CreateLanguageFont(wnd, text, lf, w + 5), w + 9);
    const int own = measure(L"Own window text");
    EXPECT_EQ(CalcTextWidth(wnd, L"", font.Get(), own + 5), own + 9);  // the window's own text
    DestroyWindow(wnd);
}

TEST_F(Language, AppTitleComesFromTheResourceByValue) {
    EXPECT_EQ(GetAppTitle(), L"Quenmark Pro (test build)");
    std::wstring fromThreads[4];
    std::vector<UniqueHandle> threads;
    // Each thread writes only its own slot, and the slots are read after all the waits, so the
    // strings need no lock.
    for (auto& slot : fromThreads) threads.push_back(StartThread([&slot] { slot = GetAppTitle(); }));
    for (auto& t : threads) WaitForThread(t);
    for (const auto& s : fromThreads) EXPECT_EQ(s, L"Quenmark Pro (test build)");
}

// Lookups from many threads at once keep the table whole.
TEST_F(Language, ConcurrentLookups) {
    std::wstring body = L"[RESOURCESTRING]\r\n";
    for (int i = 0; i < 50; ++i) body += L"K" + std::to_wstring(i) + L"=Text " + std::to_wstring(i) + L"\r\n";
    WriteIni(ini, body);
    CKUVApp& app = GetApp();
    app.m_LanguageTable.SetFile(false, ini);
    // The threads only count mismatches; the checks are made on the test's own thread once they
    // have ended.
    std::atomic<int> wrong{0};
    std::vector<UniqueHandle> threads;
    for (int t = 0; t < 6; ++t) {
        // Six threads make four rounds over the same 50 keys, 1200 lookups in all. They walk the
        // keys in the same order, so several can miss the same uncached key at once; the final
        // count of 50 shows that this adds no second entry.
        threads.push_back(StartThread([&wrong] {
            for (int round = 0; round < 4; ++round)
                for (int i = 0; i < 50; ++i)
                    if (GetLangString(L"K" + std::to_wstring(i)) != L"Text " + std::to_wstring(i)) ++wrong;
        }));
    }
    // The lambdas hold a reference to wrong, so the threads must end before it goes out of scope.
    for (auto& t : threads) WaitForThread(t);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(app.m_LanguageTable.CachedCount(), 50u);
}

}  // namespace
