// The file-types category over test-unique extensions and ProgIDs written into every view
// the prefix has, scanned with the real HKEY_CLASSES_ROOT around them.
#include <gtest/gtest.h>

#include "scan/categories/CategoryFileTypes.h"
#include "tests/scan/cat_activex/CatTestSupport.h"

using namespace cattest;

namespace {

const std::wstring kRoot = L"HKEY_CLASSES_ROOT\\";

class FileTypesScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_files = new ScratchFiles();
        s_reg = new RegFixture();
        s_token = UniqueToken(L"qpxft");
        const std::wstring& t = s_token;
        s_missingClass = NewGuid();
        for (const wchar_t* suffix : {L"a", L"b", L"c", L"d", L"e"}) s_reg->Own(HKEY_CLASSES_ROOT, L"." + t + suffix);
        for (const wchar_t* suffix : {L".prog", L".empty", L".icon", L".other", L".shared", L".only32", L".prog2", L".clsempty"})
            s_reg->Own(HKEY_CLASSES_ROOT, t + suffix);
        s_class32Only = NewGuid();
        s_reg->Own(HKEY_CLASSES_ROOT, L"CLSID\\" + s_class32Only);

        const std::wstring present = s_files->Present(L"app.exe");
        // This system shares the file-type keys between the two views (only class keys are
        // kept apart), so every view is given the same texts.
        for (REGSAM v : ScanViews()) {
            RegFixture& r = *s_reg;
            // .a names a ProgID that exists nowhere.
            r.SetString(HKEY_CLASSES_ROOT, L"." + t + L"a", L"", t + L".missing", v);
            // .b is an empty key: reported only with the setting off, and none of its checks run.
            r.CreateKey(HKEY_CLASSES_ROOT, L"." + t + L"b", v);
            // .d holds only an empty default: not empty; its DefaultIcon is still checked.
            r.SetString(HKEY_CLASSES_ROOT, L"." + t + L"d", L"", L"", v);
            r.CreateKey(HKEY_CLASSES_ROOT, L"." + t + L"d\\DefaultIcon", v);
            // .e has a shell key without verbs: the empty-key rule (setting off) decides.
            r.SetString(HKEY_CLASSES_ROOT, L"." + t + L"e", L"", t + L".prog", v);
            r.CreateKey(HKEY_CLASSES_ROOT, L"." + t + L"e\\shell", v);

            const std::wstring prog = t + L".prog";
            r.SetString(HKEY_CLASSES_ROOT, prog, L"", L"Qpx Document", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\DefaultIcon", L"", L"\"" + s_files->Missing(L"doc.ico") + L"\",1", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\CLSID", L"", s_missingClass, v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\open\\command", L"",
                        L"\"" + s_files->Missing(L"viewer.exe") + L"\" \"%1\"", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\edit\\command", L"", L"\"" + present + L"\" \"%1\"", v);
            r.CreateKey(HKEY_CLASSES_ROOT, prog + L"\\shell\\print", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\runas\\command", L"", L"\"%1\" %*", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\deleg\\command", L"", L"", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\deleg\\command", L"DelegateExecute", NewGuid(), v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\blank\\command", L"", L"", v);
            r.CreateKey(HKEY_CLASSES_ROOT, prog + L"\\shell\\drop\\DropTarget", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\shell\\mui", L"MUIVerb", L"Open in Qpx", v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\ShellEx\\ContextMenuHandlers\\Qpx", L"", s_missingClass, v);
            r.CreateKey(HKEY_CLASSES_ROOT, prog + L"\\ShellEx\\ContextMenuHandlers\\" + NewGuid(), v);
            r.SetString(HKEY_CLASSES_ROOT, prog + L"\\ShellEx\\ContextMenuHandlers\\Plain", L"", L"not an id", v);

            // A CLSID sub-key holding only an empty default: judged by the single walk only.
            r.SetString(HKEY_CLASSES_ROOT, t + L".clsempty\\CLSID", L"", L"", v);
            // A ProgID whose only content is an empty default counts as empty.
            r.SetString(HKEY_CLASSES_ROOT, t + L".empty", L"", L"", v);
            // A DefaultIcon without text.
            r.SetString(HKEY_CLASSES_ROOT, t + L".icon", L"", L"Qpx Icon Type", v);
            r.CreateKey(HKEY_CLASSES_ROOT, t + L".icon\\DefaultIcon", v);
            // A ProgID shell key without verbs: reported by the single walk only.
            r.CreateKey(HKEY_CLASSES_ROOT, t + L".icon\\shell", v);
            // An icon shared by both views under one key text is one finding.
            r.SetString(HKEY_CLASSES_ROOT, t + L".shared\\DefaultIcon", L"", s_files->Missing(L"shared.ico"), v);
            // An icon naming the file itself.
            r.SetString(HKEY_CLASSES_ROOT, t + L".other\\DefaultIcon", L"", L"%1", v);
        }
        // .c is seen in every view; its ProgID only in the 32-bit one: no finding anywhere.
        for (REGSAM v : ScanViews()) s_reg->SetString(HKEY_CLASSES_ROOT, L"." + t + L"c", L"", t + L".only32", v);
        s_reg->SetString(HKEY_CLASSES_ROOT, t + L".only32", L"", L"Qpx 32-bit type", IsWindows64() ? KEY_WOW64_32KEY : 0);
        // A type whose class only the 32-bit view registers: no finding in either walk.
        s_reg->SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + s_class32Only, L"", L"Qpx 32-bit class",
                         IsWindows64() ? KEY_WOW64_32KEY : 0);
        for (REGSAM v : ScanViews()) s_reg->SetString(HKEY_CLASSES_ROOT, t + L".prog2\\CLSID", L"", s_class32Only, v);
    }
    static void TearDownTestSuite() {
        delete s_reg;
        s_reg = nullptr;
        delete s_files;
        s_files = nullptr;
    }

    std::vector<Found> ScanFixture(DWORD skipEmptyKeys) {
        SetChkSkipEmptyKeys = skipEmptyKeys;
        ClearFileReferenceCache();
        CFileTypes category;
        EXPECT_EQ(kScanFinished, category.Scan());
        return FindingsAbout(category, s_token);
    }

    static std::wstring Key(const std::wstring& path) { return kRoot + s_token + path; }

    static ScratchFiles* s_files;
    static RegFixture* s_reg;
    static std::wstring s_token;
    static std::wstring s_missingClass;
    static std::wstring s_class32Only;
};

ScratchFiles* FileTypesScan::s_files = nullptr;
RegFixture* FileTypesScan::s_reg = nullptr;
std::wstring FileTypesScan::s_token;
std::wstring FileTypesScan::s_missingClass;
std::wstring FileTypesScan::s_class32Only;

struct Expected {
    int type;
    std::wstring key;
    std::wstring data;
    std::vector<std::wstring> details;
};

void ExpectFound(const std::vector<Found>& all, const Expected& e, int flag) {
    auto hits = Matching(all, e.type, e.key, flag);
    ASSERT_EQ(1u, hits.size()) << "type " << e.type << " flag " << flag << " key " << WideToUtf8(e.key)
                               << "\nfindings:" << DescribeAll(all);
    EXPECT_TRUE(EqualsNoCase(e.data, hits[0].data)) << Describe(hits[0]);
    EXPECT_EQ(e.details, hits[0].details) << Describe(hits[0]);
    EXPECT_TRUE(hits[0].valueName.empty());
}

TEST_F(FileTypesScan, ReportsBrokenTypesInEveryViewAndKeepsTheExemptions) {
    auto all = ScanFixture(1);
    const std::wstring& t = s_token;
    const std::wstring label = ToUpper(L"." + t + L"a") + L" file (*." + t + L"a)";
    for (REGSAM v : ScanViews()) {
        const int flag = FlagOfView(v);
        const std::vector<Expected> expected = {
            {15, kRoot + L"." + t + L"a", t + L".missing", {label, L"." + t + L"a", kRoot + t + L".missing"}},
            {18, Key(L".icon\\DefaultIcon"), L"", {L"Qpx Icon Type"}},
            {18, kRoot + L"." + t + L"d\\DefaultIcon", L"", {L"." + t + L"d"}},
            {19, Key(L".prog\\CLSID"), s_missingClass, {L"Qpx Document", kRoot + L"CLSID\\" + s_missingClass}},
            {19, Key(L".prog\\ShellEx\\ContextMenuHandlers\\Qpx"), s_missingClass,
             {L"Qpx Document", kRoot + L"CLSID\\" + s_missingClass}},
            {21, Key(L".prog\\shell\\open\\command"), L"\"" + s_files->Missing(L"viewer.exe") + L"\" \"%1\"",
             {L"Qpx Document", L"Open"}},
            {21, Key(L".prog\\shell\\blank\\command"), L"", {L"Qpx Document", L"Blank"}},
        };
        for (const Expected& e : expected) ExpectFound(all, e, flag);
    }
    // A missing icon is reported once under its key text, by the first walk.
    ExpectFound(all, {17, Key(L".prog\\DefaultIcon"), L"\"" + s_files->Missing(L"doc.ico") + L"\",1", {L"Qpx Document"}}, 0);
    ExpectFound(all, {17, Key(L".shared\\DefaultIcon"), s_files->Missing(L"shared.ico"), {t + L".shared"}}, 0);
    EXPECT_TRUE(Matching(all, 17, Key(L".prog\\DefaultIcon"), 1).empty()) << DescribeAll(all);
    EXPECT_TRUE(Matching(all, 17, Key(L".shared\\DefaultIcon"), 1).empty()) << DescribeAll(all);

    // Not reported: "%1" commands and icons, DelegateExecute, a present program, the verb with
    // a DropTarget sub-key, the verb with a display text, handlers named by an id or holding
    // plain text, the ProgID the other view registers, the empty keys (setting on).
    size_t perView = 7;
    size_t singleOnly = IsWindows64() ? 0 : 1;  // ProgID shell key without verbs
    EXPECT_EQ(perView * ScanViews().size() + 2 + singleOnly, all.size()) << DescribeAll(all);
    for (const Found& f : all) {
        EXPECT_NE(16, f.type) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"runas")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"deleg")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"edit")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"drop")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"mui")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, f.key.find(L"Plain")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, L"." + t + L"c")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, t + L".other")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, t + L".only32")) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, t + L".prog2")) << Describe(f);
        if (IsWindows64()) {
            EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, t + L".icon\\shell")) << Describe(f);
        }
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, L"." + t + L"b")) << Describe(f);
    }
    if (!IsWindows64()) {
        ExpectFound(all, {22, Key(L".icon\\shell"), L"", {L"Qpx Icon Type", L"shell", L"shell1"}}, 0);
    }
}

TEST_F(FileTypesScan, EmptyKeysAndBareVerbsOnlyWhenTheSkipSettingIsOff) {
    auto all = ScanFixture(0);
    const std::wstring& t = s_token;
    for (REGSAM v : ScanViews()) {
        const int flag = FlagOfView(v);
        ExpectFound(all, {16, kRoot + L"." + t + L"b", L"", {ToUpper(L"." + t + L"b") + L" file (*." + t + L"b)"}}, flag);
        ExpectFound(all, {16, Key(L".empty"), L"", {ToUpper(t + L".empty")}}, flag);
        ExpectFound(all, {22, Key(L".prog\\shell\\print"), L"", {L"Qpx Document", L"Print", L"Command"}}, flag);
        // The empty-key rule takes its flag from the view argument, which the single walk
        // gives as "not the 64-bit view".
        auto shell = Matching(all, kProblemTypeEmptyKey, kRoot + L"." + t + L"e\\shell", IsWindows64() ? flag : 1);
        ASSERT_EQ(1u, shell.size()) << DescribeAll(all);
        ASSERT_EQ(2u, shell[0].details.size());
        EXPECT_TRUE(EqualsNoCase(kRoot + L"." + t + L"e\\shell", shell[0].details[1]));
    }
    auto clsid = Matching(all, 16, Key(L".clsempty\\CLSID"), 0);
    EXPECT_EQ(IsWindows64() ? 0u : 1u, clsid.size()) << DescribeAll(all);
    if (!clsid.empty()) {
        EXPECT_EQ(std::vector<std::wstring>{ToUpper(t + L".clsempty")}, clsid[0].details);
    }
    // The empty extension .b gets nothing besides its empty-key finding.
    for (const Found& f : all)
        if (FindNoCase(f.key, L"." + t + L"b") != std::wstring::npos) {
            EXPECT_EQ(16, f.type) << Describe(f);
        }
}

TEST_F(FileTypesScan, HelpersAndStop) {
    EXPECT_EQ(L"", CharToString(L'\0'));
    EXPECT_EQ(L"o", CharToString(L'o'));
    StopEvent stop;
    stop.Set();
    CFileTypes category;
    category.SetContext(stop.Get(), nullptr);
    EXPECT_EQ(kScanStopped, category.Scan());
    EXPECT_TRUE(category.m_arrProblems.empty());
}

}  // namespace
