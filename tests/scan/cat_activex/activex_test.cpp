// The COM category over a fixture of test-unique classes, application entries, type
// libraries and interfaces written into every view the prefix has, scanned with the real
// HKEY_CLASSES_ROOT around them.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "scan/categories/CategoryActiveX.h"
#include "tests/scan/cat_activex/CatTestSupport.h"

using namespace cattest;

namespace {

const std::wstring kRoot = L"HKEY_CLASSES_ROOT\\";

// The fixture registers none of the ids whose names start with missing, so every reference to them
// dangles. Some serve several entries: missingAppId is named by a class and by both application
// entries, missingLib by a class and by an interface. Registering one of them would remove all the
// findings that rest on it.
struct Ids {
    std::wstring serverClass, appIdClass, typeLibClass, iconClass, handlerClass, bitmapClass, emptyClass, fullClass;
    std::wstring iconFileClass;
    std::wstring missingAppId, missingLib, missingHandler, missingHandler2, missingClass;
    std::wstring exeName, braceAppId;
    std::wstring lib, lib2, iface, ifaceOther;
    std::wstring class64Only, class32Only;
};

// The registry entries and files are built once for the suite and shared by all its tests, each of
// which runs its own scan over them. Tests must leave the entries as they are, since a later test
// counts on the same state. What a test may change is the skip setting, which ScanFixture sets
// anew for every scan.
class ActiveXScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The scratch folder comes first because the registry values below are made from its
        // paths, and because its constructor records the skip settings before a scan changes them.
        s_files = new ScratchFiles();
        s_reg = new RegFixture();
        Ids& id = s_ids;
        id.serverClass = NewGuid();
        id.appIdClass = NewGuid();
        id.typeLibClass = NewGuid();
        id.iconClass = NewGuid();
        id.handlerClass = NewGuid();
        id.bitmapClass = NewGuid();
        id.emptyClass = NewGuid();
        id.fullClass = NewGuid();
        id.iconFileClass = NewGuid();
        id.missingAppId = NewGuid();
        id.missingLib = NewGuid();
        id.missingHandler = NewGuid();
        id.missingHandler2 = NewGuid();
        id.missingClass = NewGuid();
        id.exeName = UniqueToken(L"qpxapp") + L".exe";
        id.braceAppId = NewGuid();
        id.lib = NewGuid();
        id.lib2 = NewGuid();
        id.iface = NewGuid();
        id.ifaceOther = NewGuid();
        id.class64Only = NewGuid();
        id.class32Only = NewGuid();

        // Ownership is noted before the first key is written, so the suite's teardown removes
        // whatever was made even if a later step fails. A new top key needs an entry here, or it
        // stays in the real registry.
        for (const std::wstring* c : {&id.serverClass, &id.appIdClass, &id.typeLibClass, &id.iconClass, &id.handlerClass,
                                      &id.bitmapClass, &id.emptyClass, &id.fullClass, &id.iconFileClass,
                                      &id.class64Only, &id.class32Only})
            s_reg->Own(HKEY_CLASSES_ROOT, L"CLSID\\" + *c);
        s_reg->Own(HKEY_CLASSES_ROOT, L"AppID\\" + id.exeName);
        s_reg->Own(HKEY_CLASSES_ROOT, L"AppID\\" + id.braceAppId);
        s_reg->Own(HKEY_CLASSES_ROOT, L"TypeLib\\" + id.lib);
        s_reg->Own(HKEY_CLASSES_ROOT, L"TypeLib\\" + id.lib2);
        s_reg->Own(HKEY_CLASSES_ROOT, L"Interface\\" + id.iface);
        s_reg->Own(HKEY_CLASSES_ROOT, L"Interface\\" + id.ifaceOther);

        const std::wstring present = s_files->Present(L"present.dll");
        for (REGSAM v : ScanViews()) {
            // The tag is 0 for the 64-bit or single view and 1 for the 32-bit view, giving
            // server0.dll and server1.dll. A finding that took its data from the wrong view then
            // shows up as a wrong file name.
            const std::wstring tag = std::to_wstring(FlagOfView(v));
            auto cls = [&](const std::wstring& c) { return L"CLSID\\" + c; };
            RegFixture& r = *s_reg;
            r.SetString(HKEY_CLASSES_ROOT, cls(id.serverClass), L"", L"Qpx Server Class", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.serverClass) + L"\\InprocServer32", L"",
                        s_files->Missing(L"server" + tag + L".dll"), v);
            // The local server points to a file that exists, so this class must yield one finding,
            // for InprocServer32, and not two.
            r.SetString(HKEY_CLASSES_ROOT, cls(id.serverClass) + L"\\LocalServer32", L"", present, v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.appIdClass), L"", L"Qpx AppId Class", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.appIdClass), L"AppID", id.missingAppId, v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.typeLibClass), L"", L"Qpx TypeLib Class", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.typeLibClass) + L"\\TypeLib", L"", id.missingLib, v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.iconClass), L"", L"Qpx Icon Class", v);
            // The key is made without a default value. This is the case of an icon key with no
            // text, expected as type 4 and not as an empty key.
            r.CreateKey(HKEY_CLASSES_ROOT, cls(id.iconClass) + L"\\DefaultIcon", v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.iconFileClass), L"", L"Qpx Icon File Class", v);
            // The data carries an icon index after the comma. The expected finding keeps it, as in
            // icon0.ico,0, so the file has to be looked up without the suffix while the text is
            // reported whole.
            r.SetString(HKEY_CLASSES_ROOT, cls(id.iconFileClass) + L"\\DefaultIcon", L"",
                        s_files->Missing(L"icon" + tag + L".ico") + L",0", v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.handlerClass), L"", L"Qpx Handler Class", v);
            // A handler can give its class id in two ways, and both are covered: here the key's
            // own name is the id, while Friendly below holds the id in its default value. NotAnId
            // has an id in neither place and must not be reported.
            r.CreateKey(HKEY_CLASSES_ROOT, cls(id.handlerClass) + L"\\ShellEx\\ContextMenuHandlers\\" + id.missingHandler, v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.handlerClass) + L"\\ShellEx\\ContextMenuHandlers\\Friendly", L"",
                        id.missingHandler2, v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.handlerClass) + L"\\ShellEx\\ContextMenuHandlers\\NotAnId", L"",
                        L"plain text", v);

            r.CreateKey(HKEY_CLASSES_ROOT, cls(id.bitmapClass), v);  // no description: the id stands in
            r.SetString(HKEY_CLASSES_ROOT, cls(id.bitmapClass) + L"\\ToolboxBitmap32", L"",
                        s_files->Missing(L"tool" + tag + L".bmp"), v);

            r.SetString(HKEY_CLASSES_ROOT, cls(id.emptyClass), L"", L"Qpx Empty Class", v);
            // Two forms of emptiness are set up: InprocServer32 has no value at all, while ProgID
            // has a default value whose text is empty. Both are expected as empty keys when the
            // skip setting is off.
            r.CreateKey(HKEY_CLASSES_ROOT, cls(id.emptyClass) + L"\\InprocServer32", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.emptyClass) + L"\\ProgID", L"", L"", v);
            // Two values: not empty, although the default is.
            r.SetString(HKEY_CLASSES_ROOT, cls(id.fullClass), L"", L"Qpx Full Class", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.fullClass) + L"\\InprocServer32", L"", L"", v);
            r.SetString(HKEY_CLASSES_ROOT, cls(id.fullClass) + L"\\InprocServer32", L"ThreadingModel", L"Both", v);

            // Both application entries name the same unregistered id, but only the one named after
            // an executable is expected as a finding. The entry whose own name is an id in braces
            // must stay out of the results.
            r.SetString(HKEY_CLASSES_ROOT, L"AppID\\" + id.exeName, L"AppID", id.missingAppId, v);
            r.SetString(HKEY_CLASSES_ROOT, L"AppID\\" + id.braceAppId, L"AppID", id.missingAppId, v);

            // TypeLib is one key for both views (the system shares it), so its texts carry no
            // view tag.
            const std::wstring lib = L"TypeLib\\" + id.lib;
            r.SetString(HKEY_CLASSES_ROOT, lib + L"\\1.0", L"", L"Qpx Library", v);
            // One library version covers three cases: a path to a file that is gone (type 7), a
            // language key with empty text (type 9) and a HELPDIR without a value (type 8).
            r.SetString(HKEY_CLASSES_ROOT, lib + L"\\1.0\\0\\win32", L"", s_files->Missing(L"lib.tlb"), v);
            r.SetString(HKEY_CLASSES_ROOT, lib + L"\\1.0\\409\\win32", L"", L"", v);
            r.CreateKey(HKEY_CLASSES_ROOT, lib + L"\\1.0\\HELPDIR", v);
            const std::wstring lib2 = L"TypeLib\\" + id.lib2;
            r.SetString(HKEY_CLASSES_ROOT, lib2 + L"\\2.0", L"", L"", v);  // no name: the id stands in
            // The library file exists, so the second library yields a finding for its HELPDIR
            // alone.
            r.SetString(HKEY_CLASSES_ROOT, lib2 + L"\\2.0\\0\\win32", L"", present, v);
            r.SetString(HKEY_CLASSES_ROOT, lib2 + L"\\2.0\\HELPDIR", L"", s_files->Missing(L"helpdir"), v);

            const std::wstring iface = L"Interface\\" + id.iface;
            r.SetString(HKEY_CLASSES_ROOT, iface, L"", L"IQpxTest", v);
            r.SetString(HKEY_CLASSES_ROOT, iface + L"\\ProxyStubClsid32", L"", id.missingClass, v);
            r.SetString(HKEY_CLASSES_ROOT, iface + L"\\TypeLib", L"", id.missingLib, v);
            // This key is empty on purpose. It must not turn up among the empty keys even when the
            // skip setting is off.
            r.CreateKey(HKEY_CLASSES_ROOT, iface + L"\\OLEViewerIViewerCLSID", v);
        }
        if (IsWindows64()) {
            // Each view names a class that only the other view registers.
            s_reg->SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + id.class32Only, L"", L"Qpx 32 only", KEY_WOW64_32KEY);
            s_reg->SetString(HKEY_CLASSES_ROOT, L"CLSID\\" + id.class64Only, L"", L"Qpx 64 only", KEY_WOW64_64KEY);
            // A lookup confined to the interface's own view would find neither class and report
            // both. The test expects no finding for this interface, so a class registered in
            // either view has to count. The two views also use different subkey names, which
            // covers both spellings.
            s_reg->SetString(HKEY_CLASSES_ROOT, L"Interface\\" + id.ifaceOther + L"\\ProxyStubClsid32", L"",
                             id.class32Only, KEY_WOW64_64KEY);
            s_reg->SetString(HKEY_CLASSES_ROOT, L"Interface\\" + id.ifaceOther + L"\\ProxyStubClsid", L"",
                             id.class64Only, KEY_WOW64_32KEY);
        }
    }
    // The keys go before the files their values point to. Deleting the ScratchFiles object also
    // puts back the skip setting that the scans changed.
    static void TearDownTestSuite() {
        delete s_reg;
        s_reg = nullptr;
        delete s_files;
        s_files = nullptr;
    }

    // Every finding of a full scan that is about one of the fixture's ids.
    std::vector<Found> ScanFixture(DWORD skipEmptyKeys) {
        SetChkSkipEmptyKeys = skipEmptyKeys;
        // Without this, a file lookup kept from an earlier scan could decide the result, and the
        // tests would depend on their order.
        ClearFileReferenceCache();
        CActiveX category;
        // The check does not end the run on failure, so the findings gathered up to then are still
        // returned and printed by the callers.
        EXPECT_EQ(kScanFinished, category.Scan());
        std::vector<Found> all;
        // The scan covers the real registry too, so only findings that mention a fixture id are
        // kept. A new class or entry needs its id in this list, or its findings are dropped
        // unnoticed and the total in the first test does not change.
        for (const std::wstring* token : {&s_ids.serverClass, &s_ids.appIdClass, &s_ids.typeLibClass, &s_ids.iconClass,
                                          &s_ids.handlerClass, &s_ids.bitmapClass, &s_ids.emptyClass, &s_ids.fullClass,
                                          &s_ids.iconFileClass, &s_ids.exeName, &s_ids.braceAppId, &s_ids.lib,
                                          &s_ids.lib2, &s_ids.iface, &s_ids.ifaceOther}) {
            for (const Found& f : FindingsAbout(category, *token)) {
                bool seen = false;
                // A finding may mention more than one of the ids and would then be collected more
                // than once. Type, key and flag together identify it, so two findings that differ
                // only in value name or data count as one.
                for (const Found& g : all) seen = seen || (g.type == f.type && g.key == f.key && g.b32Bit == f.b32Bit);
                if (!seen) all.push_back(f);
            }
        }
        return all;
    }

    // These are static because the suite's setup runs before any fixture object exists, and
    // because every test gets a new object but needs the same ids.
    static ScratchFiles* s_files;
    static RegFixture* s_reg;
    static Ids s_ids;
};

ScratchFiles* ActiveXScan::s_files = nullptr;
RegFixture* ActiveXScan::s_reg = nullptr;
Ids ActiveXScan::s_ids;

// The flag is left out so that one row can be checked against either view. An empty value name,
// unlike empty data, is compared: it stands for the default value.
struct Expected {
    int type;
    std::wstring key;
    std::wstring valueName;
    std::wstring data;  // empty: not compared
    std::vector<std::wstring> details;
};

// Type, key and flag must pick out exactly one finding before the remaining fields are compared.
// The ASSERT leaves the function when they do not, so hits[0] is never read from an empty list.
// Data is compared without regard to case, value name and details exactly.
void ExpectFound(const std::vector<Found>& all, const Expected& e, int flag) {
    auto hits = Matching(all, e.type, e.key, flag);
    ASSERT_EQ(1u, hits.size()) << "type " << e.type << " flag " << flag << " key " << WideToUtf8(e.key)
                               << "\nfindings:" << DescribeAll(all);
    EXPECT_EQ(e.valueName, hits[0].valueName) << Describe(hits[0]);
    if (!e.data.empty()) {
        EXPECT_TRUE(EqualsNoCase(e.data, hits[0].data)) << Describe(hits[0]);
    }
    EXPECT_EQ(e.details, hits[0].details) << Describe(hits[0]);
}

TEST_F(ActiveXScan, ReportsEachBrokenRegistrationInEveryViewWithItsKeyTextAndFlag) {
    auto all = ScanFixture(1);
    const Ids& id = s_ids;
    for (REGSAM v : ScanViews()) {
        const int flag = FlagOfView(v);
        const std::wstring tag = std::to_wstring(flag);
        // The 32-bit walk names the two registrations that live in the 32-bit side's own tree.
        const std::wstring wowRoot = flag ? L"HKEY_CLASSES_ROOT\\Wow6432Node\\" : kRoot;
        // The list has 14 rows, and perView below must change with it. The first detail is the
        // description of the class, library or interface, or the id itself where none was written,
        // as for bitmapClass and lib2. The handler rows add the class key that was looked for and
        // the bare id.
        const std::vector<Expected> expected = {
            {0, kRoot + L"CLSID\\" + id.serverClass + L"\\InprocServer32", L"",
             s_files->Missing(L"server" + tag + L".dll"), {L"Qpx Server Class", L"InprocServer32"}},
            {2, kRoot + L"CLSID\\" + id.appIdClass, L"AppID", id.missingAppId, {L"Qpx AppId Class"}},
            {3, kRoot + L"CLSID\\" + id.typeLibClass + L"\\TypeLib", L"", id.missingLib, {L"Qpx TypeLib Class"}},
            {4, kRoot + L"CLSID\\" + id.iconClass + L"\\DefaultIcon", L"", L"", {L"Qpx Icon Class"}},
            {5, wowRoot + L"CLSID\\" + id.handlerClass + L"\\ShellEx\\ContextMenuHandlers\\" + id.missingHandler, L"", L"",
             {L"Qpx Handler Class", wowRoot + L"CLSID\\" + id.missingHandler, id.missingHandler}},
            {5, kRoot + L"CLSID\\" + id.handlerClass + L"\\ShellEx\\ContextMenuHandlers\\Friendly", L"", L"",
             {L"Qpx Handler Class", kRoot + L"CLSID\\" + id.missingHandler2, id.missingHandler2}},
            {6, wowRoot + L"AppID\\" + id.exeName, L"AppID", id.missingAppId, {id.exeName}},
            {7, kRoot + L"TypeLib\\" + id.lib + L"\\1.0\\0\\win32", L"", s_files->Missing(L"lib.tlb"),
             {L"Qpx Library", L"1.0\\0\\win32"}},
            {8, kRoot + L"TypeLib\\" + id.lib + L"\\1.0\\HELPDIR", L"", L"", {L"Qpx Library", L"1.0\\HELPDIR"}},
            {9, kRoot + L"TypeLib\\" + id.lib + L"\\1.0\\409\\win32", L"", L"", {L"Qpx Library", L"1.0\\409\\win32"}},
            {10, kRoot + L"TypeLib\\" + id.lib2 + L"\\2.0\\HELPDIR", L"", s_files->Missing(L"helpdir"),
             {id.lib2, L"2.0\\HELPDIR"}},
            {11, kRoot + L"Interface\\" + id.iface + L"\\ProxyStubClsid32", L"", id.missingClass, {L"IQpxTest"}},
            {12, kRoot + L"Interface\\" + id.iface + L"\\TypeLib", L"", id.missingLib, {L"IQpxTest"}},
            {42, kRoot + L"CLSID\\" + id.bitmapClass + L"\\ToolboxBitmap32", L"", s_files->Missing(L"tool" + tag + L".bmp"),
             {id.bitmapClass, L"ToolboxBitmap32"}},
        };
        for (const Expected& e : expected) ExpectFound(all, e, flag);
    }

    // Nothing else: no empty keys with the setting at its default, nothing for the AppID
    // named by its own id, the full server key, the plain-text handler or the interface whose
    // class the other view registers.
    size_t perView = 14;
    size_t iconFileEntries = IsWindows64() ? 0 : 1;  // the icon file is tested only in the single walk
    // With both views this gives 14 * 2 + 0 = 28, and with the single view 14 * 1 + 1 = 15. Each
    // row has already been found once, so a different total means a finding that no row describes.
    EXPECT_EQ(perView * ScanViews().size() + iconFileEntries, all.size()) << DescribeAll(all);
    // The total alone would show that something extra was found. These checks name the entry that
    // should have stayed silent.
    for (const Found& f : all) {
        EXPECT_NE(kProblemTypeEmptyKey, f.type) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, id.braceAppId)) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, id.fullClass)) << Describe(f);
        EXPECT_EQ(std::wstring::npos, FindNoCase(f.key, id.ifaceOther)) << Describe(f);
    }
    if (!IsWindows64()) {
        ExpectFound(all,
                    {0, kRoot + L"CLSID\\" + id.iconFileClass + L"\\DefaultIcon", L"",
                     s_files->Missing(L"icon0.ico") + L",0", {L"Qpx Icon File Class", L"DefaultIcon"}},
                    0);
    }
}

TEST_F(ActiveXScan, EmptyKeysOnlyWhenTheSkipSettingIsOff) {
    // With the setting at 0 the scan also reports empty keys. The broken registrations are still
    // in the result, so the loop at the end filters by type first.
    auto all = ScanFixture(0);
    const Ids& id = s_ids;
    for (REGSAM v : ScanViews()) {
        const int flag = FlagOfView(v);
        ExpectFound(all, {1, kRoot + L"CLSID\\" + id.emptyClass + L"\\InprocServer32", L"", L"",
                          {L"Qpx Empty Class", L"InprocServer32"}},
                    flag);
        ExpectFound(all, {1, kRoot + L"CLSID\\" + id.emptyClass + L"\\ProgID", L"", L"", {L"Qpx Empty Class", L"ProgID"}},
                    flag);
    }
    // The server key holding a threading model, and the excluded interface and library
    // sub-keys (HELPDIR, win32, OLEViewerIViewerCLSID), are not empty keys.
    for (const Found& f : all) {
        if (f.type != kProblemTypeEmptyKey) continue;
        // The DefaultIcon key without a value and the empty HELPDIR belong to other classes and
        // libraries and have problem types of their own, so they must not appear a second time as
        // empty keys.
        EXPECT_NE(std::wstring::npos, FindNoCase(f.key, id.emptyClass)) << Describe(f);
    }
}

TEST_F(ActiveXScan, IsGuidStringNeedsOneBrace) {
    // A brace at either end is enough, and the text between is not checked for the form of an id.
    // Callers cannot take a true result as proof of a well-formed id.
    EXPECT_TRUE(IsGuidString(L"{abc"));
    EXPECT_TRUE(IsGuidString(L"abc}"));
    EXPECT_FALSE(IsGuidString(L""));
    EXPECT_FALSE(IsGuidString(L"abc"));
}

TEST_F(ActiveXScan, StopBeforeTheFirstClassEndsWithNothing) {
    // The event is declared before the category, so it is destroyed after it, and the handle
    // address given to SetContext stays valid for the category's whole life.
    StopEvent stop;
    stop.Set();
    CActiveX category;
    category.SetContext(stop.Get(), nullptr);
    EXPECT_EQ(kScanStopped, category.Scan());
    // The broken entries of the fixture are still in the registry at this point, so an empty list
    // shows that the scan ended before it reported any of them.
    EXPECT_TRUE(category.m_arrProblems.empty());
}

}  // namespace
