// The built-in lists: their matching rules, the telling entries, and that the areas the
// categories exist to clean stay open to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "scan/ProtectedLists.h"

namespace {

// Checks the two built-in protected lists through the functions that expose them. The tests fix
// how entries are normalised, which paths and registry keys are refused or allowed, and that
// chosen entries are present in their stored spelling. A refusal comes from finding an entry
// anywhere inside the text, ignoring case, so a short word can block far more than intended. The
// last test guards against that by keeping the cleaning areas open. The tests share no state of
// their own and can run in any order.
bool Has(const std::vector<std::wstring>& list, const std::wstring& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST(ProtectedLists, NormalisationLowerCasesAndTrims) {
    // The trailing blank goes but the leading backslash stays, so the stored entry becomes "\nti"
    // and also matches inside longer names such as "\ntio".
    EXPECT_EQ(L"\\nti", NormaliseListEntry(L"\\NTI "));
    EXPECT_EQ(L"a b", NormaliseListEntry(L"\t A B\r\n"));
    EXPECT_EQ(L"", NormaliseListEntry(L"  "));
    // Both lists must already be in normal form. An entry with a capital or an outer blank could
    // miss lower-cased text, and an empty entry is contained in any string, so it would refuse
    // everything.
    for (const auto* list : {&GetProtectedPathList(), &GetProtectedKeyList()}) {
        for (const std::wstring& e : *list) {
            EXPECT_EQ(NormaliseListEntry(e), e);
            EXPECT_FALSE(e.empty());
        }
    }
}

// Pairs of path and expected answer, including names that match by accident. "C:\Program
// Files\ntio\x.exe" is refused because it contains "\nti", while "c:\tools\editor\editor.exe"
// contains no entry and passes. An empty path contains no entry either, so it is allowed.
TEST(ProtectedLists, PathTable) {
    struct Case {
        const wchar_t* path;
        bool allowed;
    } const cases[] = {
        {L"C:\\Windows\\System32\\NTDLL.DLL", false},
        {L"c:\\tools\\editor\\editor.exe", true},
        {L"d:\\recycler\\s-1-5-21\\x.exe", false},  // ":\recycle" on any drive
        {L"C:\\Program Files\\ntio\\x.exe", false},  // "\nti" stored from "\NTI "
        {L"   C:\\Windows\\explorer.exe", false},    // not trimmed; still matches inside
        {L"%windir%\\tracing\\x.log", false},
        {L"C:\\Program Files\\Acme\\unins000.exe", false},
        {L"", true},
        {L"C:\\ACME\\TOOL.EXE", true},
    };
    // The path is streamed as UTF-8 so that a failing row names itself in the narrow-character
    // test output.
    for (const Case& c : cases) EXPECT_EQ(c.allowed, IsPathAllowed(c.path)) << WideToUtf8(c.path);
}

TEST(ProtectedLists, PathListKeepsTheGivenOrderAndEnds) {
    // The first and last entries are pinned, so an entry added at either end, or a sorted list,
    // fails here. Additions belong in between.
    const auto& list = GetProtectedPathList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(L"ntldr", list.front());
    EXPECT_EQ(L"\\oem links", list.back());
    // Files first, then the folder words.
    const auto files = std::find(list.begin(), list.end(), L"\\search results toolbar");
    const auto folders = std::find(list.begin(), list.end(), L"\\safeit security");
    // Both iterators point into the same vector, so comparing them compares positions in the list.
    EXPECT_LT(files, folders);
}

// The same matching rule applied to registry keys. "Software\Acme\Navigator" is refused since its
// lower-case form contains "nav", and a class id whose third group is 11d2 is refused through
// "-11d2-". Keys written in capitals get the same answers as those in lower case.
TEST(ProtectedLists, KeyTable) {
    struct Case {
        const wchar_t* key;
        bool allowed;
    } const cases[] = {
        {L"hkey_classes_root\\clsid\\{12345678-1234-11d2-8888-123456789abc}", false},  // "-11d2-"
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Navigator", false},                     // "nav"
        {L"hkey_current_user\\software\\example", true},
        {L"HKEY_CURRENT_USER\\Software\\Pellorin\\Quenmark Pro", false},
        {L"HKEY_CLASSES_ROOT\\.exe", false},
        {L"HKEY_CLASSES_ROOT\\exefile\\shell\\open\\command", false},
        {L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip", false},
        {L"HKEY_CLASSES_ROOT\\CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Installer\\Components\\B4AE92CC2CB71D119A12000A9CE1A22A", false},
        {L"", true},
        {L"HKEY_CURRENT_USER\\SOFTWARE\\ACME\\TOOL", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, IsKeyAllowed(c.key)) << WideToUtf8(c.key);
}

TEST(ProtectedLists, KeyListHoldsTheTellingEntries) {
    const auto& list = GetProtectedKeyList();
    // These are looked up as whole entries, not as parts of longer ones, so the spelling here must
    // equal the stored form, with lower case and the same leading or trailing backslashes. For
    // example, "\environment" and "session manager\environment" are two separate entries and both
    // must be present.
    for (const wchar_t* e :
         {L"{00000000-0000-0000-c000-000000000046}", L"{20d04fe0-3aea-1069-a2d8-08002b30309d}",
          L"{645ff040-5081-101b-9f08-00aa002f954e}", L"{c7cb459a-7261-4ae6-a87a-17041ee98a40}\\18.0\\",
          L"{dfeaf541-f3e1-4c24-acac-99c30715084a}", L"installer\\components\\b4ae92cc2cb71d119a12000a9ce1a22a",
          L"-11d0-", L"-11d1-", L"-11d2-", L"-11d3-", L"software\\pellorin", L"\\.exe", L"\\.lnk", L"exefile",
          L"lnkfile", L"htafile", L".minesweepersave-ms", L".hta//winme help error", L"security", L"update",
          L"kernel", L"boot", L"admin", L"nav", L"aol", L"google", L"citrix", L"norton", L"\\environment",
          L"session manager\\environment", L"currentcontrolset\\control", L"controlset001\\enum",
          L"software\\policies", L"software\\wow6432node\\policies", L"\\image file execution options\\",
          L"software\\microsoft\\windows nt\\currentversion\\aedebug", L"\\softwareprotectionplatform\\",
          L"microsoft\\windows\\currentversion\\explorer\\menuorder\\start menu2\\programs\\accessories",
          L"cachepath", L"uninstalldir", L"oldwinbootdir", L"installsource", L"varldid", L"iexplore.exe",
          L"winword.exe", L"acroexch.document", L"\\shockwaveflash.shockwaveflash", L"mapifvbx.object",
          L"navscanfile", L"microsoft\\exchange", L"\\lavasoft", L"\\webroot", L"\\symantec", L"babylon",
          L"\\funmoods", L"\\search results toolbar", L"\\datamngr"}) {
        // An expectation rather than an assertion, so one run lists all the entries that are
        // missing.
        EXPECT_TRUE(Has(list, e)) << WideToUtf8(e);
    }
}

// The list protects what Windows needs; it must not blind the categories to the areas they
// exist for. Each of these is a key a category reports under.
TEST(ProtectedLists, CategoryAreasStayOpen) {
    // Adding a short word to the key list can close one of these areas: an entry "run" would
    // refuse both Run keys. The samples sit close to protected neighbours. The start-menu order of
    // "Acme" stays open beside the protected "accessories", ".acme" beside ".exe", and the class
    // id has 4A5B as its third group, which avoids the entries from "-11d0-" to "-11d3-".
    for (const wchar_t* key : {
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\acmetool.exe",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\AcmeTool",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Management\\ARPCache\\AcmeTool",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help",
             L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\HTML Help",
             L"HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\AcmeTool\\Ding\\.Current",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.acme",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\txt",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Acme",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\11.0\\Excel\\Recent Files",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Player\\RecentFileList",
             L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Paint\\Recent File List",
             L"HKEY_CURRENT_USER\\Software\\WinRAR\\ArcHistory",
             L"HKEY_CLASSES_ROOT\\CLSID\\{5A7B9C1D-2E3F-4A5B-8C7D-9E0F1A2B3C4D}\\InprocServer32",
             L"HKEY_CLASSES_ROOT\\TypeLib\\{5A7B9C1D-2E3F-4A5B-8C7D-9E0F1A2B3C4D}",
             L"HKEY_CLASSES_ROOT\\.acme",
             L"HKEY_CLASSES_ROOT\\AcmeTool.Document\\shell\\open\\command",
         }) {
        // A failure here means that a list entry is contained in the printed key; narrow that
        // entry rather than drop the key from this table.
        EXPECT_TRUE(IsKeyAllowed(key)) << WideToUtf8(key);
    }
}

}  // namespace
