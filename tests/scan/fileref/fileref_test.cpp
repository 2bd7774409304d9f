// The file-reference test against real files under a scratch folder on C:, with file-system
// redirection off on the test thread as the scan worker has it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Category.h"
#include "scan/FileReference.h"
#include "tests/scan/fileref/ScratchFiles.h"
#include "tests/support/ScratchFolder.h"

namespace {

class TestCategory : public CCategory {
public:
    int Scan() override { return kScanFinished; }
    int GetItemCount() override { return 1; }
};

using scratch::MakeFile;
using qpxtest::RemoveFolderTree;
using scratch::Unique;

std::wstring Expand(const wchar_t* text) {
    wchar_t buffer[2048] = {};
    ExpandEnvironmentStringsW(text, buffer, 2048);
    return buffer;
}

// Options by position, as the callers pass them.
struct Opts {
    bool o[7];
};
constexpr Opts kUsual{{true, true, true, false, false, false, false}};  // most categories
constexpr Opts kNone{{false, false, false, false, false, false, false}};
constexpr Opts kWords{{false, true, false, false, false, false, false}};
constexpr Opts kPaths{{true, false, false, false, false, false, false}};
constexpr Opts kArgs{{false, false, false, false, false, true, false}};
constexpr Opts kOwnView{{true, true, true, true, false, false, false}};
constexpr Opts kNoTwin{{true, true, true, false, true, false, false}};

bool Missing(CCategory* category, const std::wstring& text, const Opts& p = kUsual) {
    return IsFileReferenceMissing(category, text, p.o[0], p.o[1], p.o[2], p.o[3], p.o[4], p.o[5], p.o[6]);
}

bool AlwaysProtected(const std::wstring& path) { return ToLower(path).find(L"sfcguarded") != std::wstring::npos; }
UINT RemovableDrive(const std::wstring&) { return DRIVE_REMOVABLE; }
UINT CdromDrive(const std::wstring&) { return DRIVE_CDROM; }

struct Case {
    const wchar_t* text;  // "{D}" stands for the scratch folder
    Opts options;
    bool missing;
};

std::wstring Fill(const std::wstring& pattern, const std::wstring& dir) {
    std::wstring text = pattern;
    ReplaceAll(text, L"{D}", dir);
    std::wstring url = dir;
    ReplaceAll(url, L"\\", L"/");
    ReplaceAll(text, L"{U}", url);
    return text;
}

class FileReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_redirection.Active());
        ClearFileReferenceCache();
        m_savedRemovable = SetChkREmovableMedia;
        SetChkREmovableMedia = 1;

        m_dir = L"C:\\" + Unique(L"qpx_fileref_");
        RemoveFolderTree(m_dir);
        ASSERT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((m_dir + L"\\sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((m_dir + L"\\My Tools").c_str(), nullptr));
        for (const wchar_t* name : {L"present.exe", L"lib.dll", L"icon.ico", L"tool.exe", L"noext", L"My Tools\\run me.exe"})
            ASSERT_TRUE(MakeFile(m_dir + L"\\" + name));
        SetEnvironmentVariableW(L"QPX_FIXTURE", m_dir.c_str());
    }
    void TearDown() override {
        RemoveFolderTree(m_dir);
        SetEnvironmentVariableW(L"QPX_FIXTURE", nullptr);
        SetChkREmovableMedia = m_savedRemovable;
        ClearFileReferenceCache();
    }
    std::wstring In(const std::wstring& name) const { return m_dir + L"\\" + name; }
    // Each case from an empty cache, so that no row answers from an earlier one.
    template <size_t N>
    void Check(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            const std::wstring text = Fill(c.text, m_dir);
            ClearFileReferenceCache();
            EXPECT_EQ(Missing(&m_category, text, c.options), c.missing) << WideToUtf8(text);
        }
    }

    FsRedirectionOff m_redirection;
    TestCategory m_category;
    std::wstring m_dir;
    DWORD m_savedRemovable = 1;
};

TEST_F(FileReferenceTest, EveryStepDecidesAsTheRulesSay) {
    const Case cases[] = {
        // Too short, relative to the current folder, existing.
        {L"a:", kNone, false},
        {L".\\gone.exe", kNone, false},
        {L"{D}\\present.exe", kNone, false},
        {L"  {D}\\PRESENT.EXE  ", kNone, false},
        {L"{D}\\gone.exe", kUsual, true},
        // Assembly identities.
        {L"Microsoft.VC90.CRT, version=9.0.21022.8, type=win32", kNone, false},
        {L"x.a.b.c.d.e, version=1, token=2", kNone, false},
        {L"{D}\\x.a.b.c.d.e, version=1.0, type=win32", kNone, false},
        {L"{D}\\x.a, version=1.0, type=win32", kNone, true},
        {L"{D}\\gone, version=1, type=x, token=y", kNone, false},
        {L"   ab   ", kNone, false},
        // URLs: another scheme is skipped, a file URL is the local path.
        {L"http://example.invalid/gone.exe", kNone, false},
        {L"file:///{U}/present.exe", kNone, false},
        {L"file:///{U}/gone.exe", kNone, true},
        {L"file:///{U}/My%20Tools/run%20me.exe", kNone, false},
        {L"file:///{U}/My%20Tools/gone%20me.exe", kNone, false},
        {L"res://{D}\\gone.dll/#2/#100", kNone, true},
        // List separators and wildcards.
        {L"{D}\\gone.exe;{D}\\gone2.exe", kNone, false},
        {L"{D}\\*\\gone.exe", kNone, false},
        {L"{D}\\gone?.exe", kWords, false},
        {L"{D}\\g*ne?.exe", kNone, false},
        {L"{D}\\g*ne*.exe", kNone, false},
        {L"{D}\\sub\\*", kNone, false},
        {L"{D}\\gone*.exe", kWords, false},
        {L"{D}\\gone*.exe", kNone, true},
        // Resource references.
        {L"@%SystemRoot%\\system32\\shell32.dll,-8", kNone, false},
        {L"@{D}\\gone.dll,-1", kNone, true},
        {L"@rundll32 {D}\\lib.dll,Entry", kNone, false},
        {L"@rundll32 {D}\\gone.dll,Entry", kNone, true},
        // Network paths count as present unless they are to be tested.
        {L"\\\\server.invalid\\share\\gone.exe", kNone, false},
        // Protected words and paths.
        {L"{D}\\Microsoft Office\\gone.exe", kWords, false},
        {L"{D}\\Microsoft Office\\gone.exe", kNone, true},
        {L"{D}\\svchost.exe", kPaths, false},
        {L"{D}\\svchost.exe", kNone, true},
        // Arguments: cut after the program unless they are to be tested.
        {L"{D}\\present.exe {D}\\gone.exe", kNone, false},
        {L"{D}\\present.exe {D}\\gone.exe", kArgs, true},
        {L"{D}\\present.exe {D}\\present.exe", kArgs, false},
        {L"\"{D}\\present.exe\" \"{D}\\gone.txt\"", kArgs, true},
        {L"\"{D}\\present.exe\" \"{D}\\icon.ico\"", kArgs, false},
        {L"{D}\\lib.dll,-101", kNone, false},
        {L"{D}\\gone.dll,-101", kNone, true},
        // Quotes.
        {L"\"{D}\\gone.exe", kNone, false},
        {L"\"{D}\\My Tools\\run me.exe\" /background", kNone, false},
        // The cut after the program takes the closing quote with it: a quoted program
        // counts as present unless its arguments are tested.
        {L"\"{D}\\My Tools\\gone me.exe\" /background", kNone, false},
        // Environment variables.
        {L"%QPX_FIXTURE%\\present.exe", kNone, false},
        {L"%QPX_FIXTURE%\\gone.exe", kNone, true},
        // A variable this process cannot expand leaves the file unknown.
        {L"%QPX_NOT_SET_ANYWHERE%\\gone.exe", kNone, false},
        {L"{D}\\%QPX_NOT_SET_ANYWHERE%\\gone.exe", kNone, false},
        {L"%QPX_NOT_SET_ANYWHERE%\\notepad.exe", kNone, false},
        // Without an extension: a folder, a program without ".exe", the system folder.
        {L"{D}\\sub", kNone, false},
        {L"{D}\\tool", kNone, false},
        {L"{D}\\noext", kNone, false},
        {L"{D}\\nodotgone", kNone, true},
        {L"C:\\windows\\system32\\nodotgone", kNone, false},
        // An unquoted program with arguments is found through its prefixes.
        {L"{D}\\My Tools\\run me.exe -tray", kArgs, false},
        {L"{D}\\My Tools\\gone me.exe -tray", kArgs, true},
        // Bare names and relative paths.
        {L"notepad.exe", kNone, false},
        {L"notepad.exe /p x.txt", kNone, false},
        {L"qpx-nowhere-at-all.exe", kNone, true},
        {L"sub\\qpx-nowhere-at-all.exe", kNone, true},
        {L"a\\b\\qpx-nowhere-at-all.dll", kNone, false},
        {L"qpx-nowhere-at-all.txt", kNone, false},
        {L"qpx-nowhere/at-all.exe", kNone, true},
    };
    Check(cases);
}

TEST_F(FileReferenceTest, RundllCommandsTestTheLibraryAndTheFileAfterIt) {
    const Case cases[] = {
        {L"rundll32.exe {D}\\lib.dll,Entry", kUsual, false},
        {L"RunDll32 {D}\\gone.dll,Entry", kUsual, true},
        {L"\"rundll32.exe\" {D}\\gone.dll,Entry", kUsual, true},
        {L"rundll32.exe %QPX_FIXTURE%\\lib.dll,Entry", kUsual, false},
        {L"rundll32.exe shell32.dll,Control_RunDLL", kUsual, false},
        // The library is gone, but the file handed to it after the entry point exists.
        {L"rundll32.exe {D}\\gone.dll,Open {D}\\icon.ico,-1", kUsual, false},
        {L"rundll32.exe {D}\\gone.dll,Open {D}\\gone.ico,-1", kUsual, true},
        {L"rundll32.exe {D}\\gone.dll,Open {D}\\icon.ico -s", kUsual, false},
        // Too short to be a command, or rundll32 not at the start.
        // A path with blanks after the entry point is one reference, not several.
        {L"rundll32.exe shell32.dll,ShellExec_RunDLL {D}\\My Tools\\run me.exe", kUsual, false},
        {L"rundll32.exe shell32.dll,ShellExec_RunDLL {D}\\My Tools\\run me.exe -x", kUsual, false},
        {L"rundll32.exe shell32.dll,ShellExec_RunDLL {D}\\My Tools\\gone me.exe", kUsual, true},
        {L"rundll32.exe shell32.dll,Control_RunDLL {D}\\gone.cpl", kUsual, true},
        {L"rundll32 x", kUsual, false},
        {L"xrundll32 {D}\\gone.dll,Entry", kNone, true},
    };
    Check(cases);
    EXPECT_TRUE(TestRundllCommand(&m_category, L"notrundll " + In(L"gone.dll,x"), true, true, true, false, false, false, false));
    EXPECT_FALSE(TestRundllCommand(&m_category, L"rundll32 " + In(L"gone.dll,x"), true, true, true, false, false, false, false));
}

TEST_F(FileReferenceTest, OverlongTextsAndDeepRundllChainsArePresent) {
    std::wstring longPath = L"C:\\";
    while (longPath.size() < 5000) longPath += L"gone\\";
    longPath += L"x.exe";
    EXPECT_FALSE(Missing(&m_category, longPath, kNone));
    EXPECT_FALSE(Missing(&m_category, L"rundll32 " + longPath + L",Entry", kNone));
    EXPECT_FALSE(Missing(&m_category, In(std::wstring(300, L'g') + L".exe"), kNone));

    std::wstring chain;
    while (chain.size() < 190) chain += L"rundll32 ";
    EXPECT_FALSE(Missing(&m_category, chain + L"x,y", kUsual));
    EXPECT_FALSE(Missing(&m_category, chain + In(L"lib.dll,Entry"), kUsual));

    // Expansion can still make a text long: a program followed by long arguments is found
    // by its prefixes, a longer text without a root counts as present.
    std::wstring args(1100, L'a');
    SetEnvironmentVariableW(L"QPX_LONG", args.c_str());
    EXPECT_FALSE(Missing(&m_category, In(L"present.exe %QPX_LONG%"), kArgs));
    EXPECT_TRUE(Missing(&m_category, In(L"gone.exe %QPX_LONG%\\x.y"), kArgs));
    EXPECT_FALSE(Missing(&m_category, L"%QPX_LONG%\\a\\b.exe", kNone));
    SetEnvironmentVariableW(L"QPX_LONG", std::wstring(500, L'a').c_str());
    EXPECT_FALSE(Missing(&m_category, In(L"%QPX_LONG%.exe"), kNone));
    SetEnvironmentVariableW(L"QPX_LONG", std::wstring(2100, L'a').c_str());
    EXPECT_FALSE(Missing(&m_category, In(L"%QPX_LONG%\\gone.exe"), kNone)) << "too long to expand";

    // Names that outgrow the shell functions once joined to a folder or given ".exe".
    EXPECT_FALSE(Missing(&m_category, std::wstring(250, L'q') + L".dll", kNone));
    std::wstring noDot = In(L"");
    noDot += std::wstring(257 - noDot.size(), L'n');
    EXPECT_FALSE(Missing(&m_category, noDot, kNone));
    EXPECT_TRUE(Missing(&m_category, In(L"nodotgone"), kNone));
    SetEnvironmentVariableW(L"QPX_LONG", nullptr);
}

TEST_F(FileReferenceTest, AQuotedFolderOrProgramWithArgumentsIsPresentThroughCommandLineToPath) {
    for (const wchar_t* command : {L"\"{D}\\sub\" -x", L"\"{D}\\tool\" -x", L"\"{D}\\My Tools\" /y"}) {
        ClearFileReferenceCache();
        const std::wstring path = CommandLineToPath(Fill(command, m_dir));
        EXPECT_FALSE(Missing(&m_category, path)) << WideToUtf8(path);
    }
    ClearFileReferenceCache();
    EXPECT_TRUE(Missing(&m_category, CommandLineToPath(Fill(L"\"{D}\\gonedir\" -x", m_dir))));
}

TEST_F(FileReferenceTest, PresentIsRememberedAndMissingIsTestedAgain) {
    const std::wstring file = In(L"later.exe");
    EXPECT_TRUE(Missing(&m_category, file));
    ASSERT_TRUE(MakeFile(file));
    EXPECT_FALSE(Missing(&m_category, file)) << "a missing text is tested again";
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_FALSE(Missing(&m_category, file, kNone)) << "a present text stays present, whatever the options";
    EXPECT_TRUE(Missing(&m_category, L" " + file)) << "the cache holds the text exactly as given";
    ClearFileReferenceCache();
    EXPECT_TRUE(Missing(&m_category, file));
}

TEST_F(FileReferenceTest, AStopRequestAnswersPresentAndStoresNothing) {
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(stop, nullptr);
    m_category.SetContext(&stop, nullptr);
    const std::wstring gone = In(L"gone.exe");
    EXPECT_FALSE(Missing(&m_category, gone));
    EXPECT_FALSE(Missing(&m_category, L"rundll32.exe " + In(L"gone.dll,Entry")));
    EXPECT_FALSE(Missing(&m_category, L"qpx-nowhere-at-all.exe"));
    ResetEvent(stop);
    EXPECT_TRUE(Missing(&m_category, gone)) << "nothing was cached while stopping";
    EXPECT_TRUE(Missing(&m_category, L"qpx-nowhere-at-all.exe"));
    m_category.m_pStopEvent = nullptr;
    CloseHandle(stop);
}

HANDLE g_stopOnProtectionQuery = nullptr;
bool ProtectedAndStop(const std::wstring& path) {
    SetEvent(g_stopOnProtectionQuery);
    return AlwaysProtected(path);
}

TEST_F(FileReferenceTest, AStopDuringARundllCommandStoresNoAnswerForIt) {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(stop, nullptr);
    g_stopOnProtectionQuery = stop;
    m_category.SetContext(&stop, nullptr);
    // The first argument is asked about protection, which raises the stop; the second one
    // is then skipped as present.
    const std::wstring command = L"rundll32.exe " + In(L"sfcguarded.dll,Entry ") + In(L"gone.dll");
    {
        FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
        calls.IsFileProtected = &ProtectedAndStop;
        ScopedFileReferenceSystemCalls scoped(calls);
        EXPECT_FALSE(Missing(&m_category, command));
    }
    ResetEvent(stop);
    FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
    calls.IsFileProtected = &AlwaysProtected;
    ScopedFileReferenceSystemCalls scoped(calls);
    EXPECT_TRUE(Missing(&m_category, command)) << "the stopped answer was not kept";
    m_category.m_pStopEvent = nullptr;
    g_stopOnProtectionQuery = nullptr;
    CloseHandle(stop);
}

TEST_F(FileReferenceTest, FilesProtectedBySystemCountAsPresent) {
    FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
    calls.IsFileProtected = &AlwaysProtected;
    ScopedFileReferenceSystemCalls scoped(calls);
    EXPECT_FALSE(Missing(&m_category, In(L"sfcguarded.dll"), kNone));
    EXPECT_FALSE(Missing(&m_category, In(L"sfcguarded"), kNone));
    EXPECT_FALSE(Missing(&m_category, L"sfcguarded-nowhere.exe", kNone));
    EXPECT_TRUE(Missing(&m_category, In(L"gone.dll"), kNone));
    EXPECT_TRUE(IsSfcProtectedFile(L"C:\\x\\SfcGuarded.sys"));
}

TEST_F(FileReferenceTest, TheRealSystemProtectionAnswersNotProtectedUnderWine) {
    EXPECT_FALSE(IsSfcProtectedFile(In(L"present.exe")));
    EXPECT_FALSE(IsSfcProtectedKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft", KEY_READ));
}

TEST_F(FileReferenceTest, ReferencesOnDrivesThatAreNotFixedFollowTheSetting) {
    const std::wstring gone = In(L"gone.exe");
    for (auto driveType : {&RemovableDrive, &CdromDrive}) {
        FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
        calls.GetDriveType = driveType;
        ScopedFileReferenceSystemCalls scoped(calls);
        ClearFileReferenceCache();
        SetChkREmovableMedia = 1;
        EXPECT_FALSE(Missing(&m_category, gone));
        ClearFileReferenceCache();
        SetChkREmovableMedia = 0;
        EXPECT_TRUE(Missing(&m_category, gone));
    }
    SetChkREmovableMedia = 1;
    ClearFileReferenceCache();
    EXPECT_FALSE(Missing(&m_category, L"Q:\\qpx-no-such-drive\\x.exe")) << "a drive that is not there";
    EXPECT_TRUE(Missing(&m_category, gone)) << "the fixed drive C: is tested";
}

// A file in the other view's system folder or Program Files folder keeps a reference present.
class FileReferenceTwinTest : public FileReferenceTest {
protected:
    void SetUp() override {
        FileReferenceTest::SetUp();
        m_wowName = Unique(L"qpxtwin32_") + L".dll";
        m_wowFile = GetSysWow64Folder() + L"\\" + m_wowName;
        ASSERT_TRUE(MakeFile(m_wowFile));
        m_x86Dir = L"C:\\Program Files (x86)\\" + Unique(L"qpxtwin_");
        ASSERT_TRUE(CreateDirectoryW(m_x86Dir.c_str(), nullptr));
        ASSERT_TRUE(MakeFile(m_x86Dir + L"\\app.exe"));
    }
    void TearDown() override {
        DeleteFileW(m_wowFile.c_str());
        RemoveFolderTree(m_x86Dir);
        FileReferenceTest::TearDown();
    }
    std::wstring m_wowName, m_wowFile, m_x86Dir;
};

TEST_F(FileReferenceTwinTest, System32AndProgramFilesTwins) {
    ASSERT_TRUE(IsWindows64());
    const std::wstring inSystem32 = L"C:\\Windows\\System32\\" + m_wowName;
    const std::wstring inProgramFiles = L"C:\\Program Files\\" + Unique(L"qpxtwin_") + L"\\app.exe";
    const Case cases[] = {
        {inSystem32.c_str(), kUsual, false},
        {inSystem32.c_str(), kOwnView, true},
        {inSystem32.c_str(), kNoTwin, true},
        {inProgramFiles.c_str(), kUsual, false},
        {inProgramFiles.c_str(), kOwnView, false},
        {inProgramFiles.c_str(), kNoTwin, false},
    };
    Check(cases);
    EXPECT_EQ(TestSystemFolderVariant(L"C:\\Windows\\SysWOW64\\kernel32.dll", false), 1);
    EXPECT_EQ(TestSystemFolderVariant(inSystem32, true), -1);
    EXPECT_EQ(TestSystemFolderVariant(inProgramFiles, true), 1);
    // A bare name found only in SysWOW64.
    ClearFileReferenceCache();
    EXPECT_FALSE(Missing(&m_category, m_wowName, kNone));
}

// A bare name registered under App Paths, in either registry view, as a plain path, with a
// variable or quoted.
TEST_F(FileReferenceTest, BareNamesFoundThroughAppPaths) {
    const std::wstring name = Unique(L"qpxapppath_") + L".exe";
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    const struct {
        DWORD type;
        std::wstring text;
    } registered[] = {
        {REG_SZ, In(L"present.exe")},
        {REG_EXPAND_SZ, L"%QPX_FIXTURE%\\present.exe"},
        {REG_SZ, L"\"" + In(L"present.exe") + L"\""},
    };
    for (REGSAM view : {kRegView32, kRegView64}) {
        for (const auto& value : registered) {
            ClearFileReferenceCache();
            EXPECT_TRUE(Missing(&m_category, name, kNone));
            HKEY k = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                      &k, nullptr),
                      ERROR_SUCCESS);
            RegSetValueExW(k, nullptr, 0, value.type, reinterpret_cast<const BYTE*>(value.text.c_str()),
                           static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(k);

            EXPECT_FALSE(Missing(&m_category, name, kNone)) << WideToUtf8(value.text);
            std::wstring found = L"sub\\" + name;
            EXPECT_TRUE(FindInAppPaths(found));
            EXPECT_TRUE(EqualsNoCase(found, value.text)) << WideToUtf8(found);
            DeleteRegTree(HKEY_LOCAL_MACHINE, key.c_str(), view);
        }
    }
    std::wstring unknown = Unique(L"qpxapppath_none_") + L".exe";
    EXPECT_FALSE(FindInAppPaths(unknown));
    std::wstring folderOnly = L"C:\\dir\\";
    EXPECT_TRUE(FindInAppPaths(folderOnly)) << "a path without a file name";
}

TEST(CommandLineToPath, CutsACommandToThePathItNames) {
    struct Row {
        const wchar_t* command;
        std::wstring path;
    } rows[] = {
        {L"\"C:\\Program Files\\App\\App.exe\" /S", L"C:\\Program Files\\App\\App.exe"},
        {L"%SystemRoot%\\System32\\shell32.dll,-21", Expand(L"%SystemRoot%\\System32\\shell32.dll")},
        {L"C:\\Icons\\Pic.ico,0", L"c:\\icons\\pic.ico"},
        {L"C:\\Icons,Old\\Pic.ico,0", L"c:\\icons,old\\pic.ico"},
        {L"C:\\Data\\NoExt,3", L"c:\\data\\noext,3"},
        {L"notepad.exe /p file.txt", L"notepad.exe"},
        {L"C:\\WINDOWS\\APP.EXE -run", L"C:\\WINDOWS\\APP.EXE"},
        {L"  \"\"C:\\x.cmd\"  ", L"C:\\x.cmd"},
        {L"\"C:\\a b\\x.cmd\" \"arg\"", L"C:\\a b\\x.cmd"},
        {L"\"C:\\a b\\dir\" /x", L"C:\\a b\\dir"},
        {L"\"C:\\a b\\tool\" -x", L"C:\\a b\\tool"},
        {L"\"C:\\Icons,Old\\Pic.ico\",0", L"c:\\icons,old\\pic.ico"},
        {L"C:\\a b\\x.cmd /q", L"C:\\a b\\x.cmd"},
        {L"app arg", L"app"},
        {L"C:\\My Tools\\tool arg", L"C:\\My Tools\\tool arg"},
        {L"\"\"", L""},
        {L"   ", L""},
        {L"%QPX_NOT_SET_ANYWHERE%\\x.exe", L"%QPX_NOT_SET_ANYWHERE%\\x.exe"},
    };
    for (const Row& row : rows) EXPECT_EQ(CommandLineToPath(row.command), row.path) << WideToUtf8(row.command);
}

TEST(CSplitPath, SplitsWithoutFixedBuffers) {
    struct Row {
        std::wstring path, drive, directory, name, extension;
    } rows[] = {
        {L"C:\\dir\\sub\\file.txt", L"C:", L"\\dir\\sub\\", L"file", L".txt"},
        {L"c:/a/b.c.d", L"c:", L"/a/", L"b.c", L".d"},
        {L"x.ico,0", L"", L"", L"x", L".ico,0"},
        {L"C:\\dir.d\\file", L"C:", L"\\dir.d\\", L"file", L""},
        {L"\\\\server\\share\\f.exe", L"", L"\\\\server\\share\\", L"f", L".exe"},
        {L"C:", L"C:", L"", L"", L""},
        {L"C:\\dir\\", L"C:", L"\\dir\\", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const Row& row : rows) {
        CSplitPath split(row.path);
        EXPECT_EQ(split.m_strDrive, row.drive) << WideToUtf8(row.path);
        EXPECT_EQ(split.m_strDirectory, row.directory) << WideToUtf8(row.path);
        EXPECT_EQ(split.m_strName, row.name) << WideToUtf8(row.path);
        EXPECT_EQ(split.m_strExtension, row.extension) << WideToUtf8(row.path);
    }
    const std::wstring folder(3000, L'd');
    CSplitPath longSplit(L"C:\\" + folder + L"\\" + std::wstring(2000, L'n') + L".ext");
    EXPECT_EQ(longSplit.m_strDirectory.size(), folder.size() + 2);
    EXPECT_EQ(longSplit.m_strName.size(), 2000u);
    EXPECT_EQ(longSplit.m_strExtension, L".ext");
    longSplit.Split(L"y");
    EXPECT_EQ(longSplit.m_strDirectory, L"");
    EXPECT_EQ(longSplit.m_strName, L"y");
}

TEST_F(FileReferenceTest, HelpersAnswerAsTheirRulesSay) {
    EXPECT_FALSE(IsDeviceName(L"\\CON"));
    EXPECT_TRUE(IsDeviceName(L"C:\\CON"));
    EXPECT_TRUE(IsDeviceName(L"c:\\dir\\lpt1"));
    EXPECT_TRUE(IsDeviceName(L"C:\\x\\clock$"));
    EXPECT_FALSE(IsDeviceName(L"C:\\console"));

    EXPECT_EQ(GetPathKind(In(L"present.exe")), 1);
    EXPECT_EQ(GetPathKind(m_dir), 0);
    EXPECT_EQ(GetPathKind(In(L"gone.exe")), -1);
    EXPECT_TRUE(IsExistingFolder(m_dir));
    EXPECT_FALSE(IsExistingFolder(In(L"present.exe")));

    EXPECT_EQ(TestPathOnDrives(L""), 1);
    EXPECT_EQ(TestPathOnDrives(In(L"present.exe")), 1);
    EXPECT_EQ(TestPathOnDrives(In(L"present.exe -arg value")), 1);
    EXPECT_EQ(TestPathOnDrives(In(L"gone.exe")), -1);
    EXPECT_EQ(TestPathOnDrives(In(L"nodotgone")), 0);
    EXPECT_EQ(TestPathOnDrives(m_dir), 0);
    EXPECT_EQ(TestPathOnDrives(In(L"a|b.exe")), 0);
    EXPECT_EQ(TestPathOnDrives(L"relative\\gone.exe"), 0);

    EXPECT_TRUE(ContainsProtectedWord(L"C:\\Program Files\\McAfee\\x.exe"));
    EXPECT_TRUE(ContainsProtectedWord(L"a:\\setup.exe"));
    EXPECT_FALSE(ContainsProtectedWord(L"C:\\Tools\\x.exe"));

    struct Cut {
        std::wstring work, ext, result;
        bool cut;
    } cuts[] = {
        {L"c:\\a.exe /s", L".exe", L"c:\\a.exe", true},
        {L"c:\\a.exe", L".exe", L"c:\\a.exe", false},
        {L".exe x", L".exe", L".exe x", false},
        {L"c:\\a.dll,1", L".exe", L"c:\\a.dll,1", false},
    };
    for (Cut c : cuts) {
        std::wstring work = c.work;
        EXPECT_EQ(CutAfterProgramExtension(work, c.ext), c.cut) << WideToUtf8(c.work);
        EXPECT_EQ(work, c.result);
    }
}

}  // namespace
