/*
 * Checks the system helpers against real Windows objects: files in a scratch folder, windows and
 * their message queue, the clipboard, bitmaps and a system library. The fixture replaces the
 * function that supplies the application-data folder with one that points into the scratch folder,
 * and puts the previous one back afterwards. Path joining, size formatting and string splitting
 * are checked with tables. The window tests share one window procedure, whose counter shows how
 * many posted messages were dispatched.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include <atomic>
#include <string>
#include <vector>

#include "core/SysHelpers.h"
#include "framework/Handle.h"
#include "framework/Thread.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The process id keeps runs at the same time apart. GetTempPathW ends its result with a backslash,
// so the name follows directly.
std::wstring TempRoot() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"qpx_syshelpers_" + std::to_wstring(GetCurrentProcessId());
}

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first check
// a missing path would pass as a folder.
bool IsDir(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The application-data folder the data-folder tests see.
std::wstring g_appData;
// Atomic because the many-threads test can reach the source from several threads at once.
std::atomic<int> g_sourceCalls{0};
// g_appData must be set before this is installed; the threads of a test then just read it.
bool ScratchAppData(std::wstring& out) {
    ++g_sourceCalls;
    out = g_appData;
    return true;
}
bool NoAppData(std::wstring&) { return false; }

class SysHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TempRoot();
        // Process ids are reused, and a tree left by an interrupted run would make the creation
        // below fail.
        qpxtest::RemoveFolderTree(m_root);
        ASSERT_TRUE(CreateDirectoryW(m_root.c_str(), nullptr));
        // The folder is named here but not created, so the code under test has to make this level
        // as well.
        g_appData = m_root + L"\\AppData";
        m_previous = SetAppDataFolderSource(ScratchAppData);
    }
    void TearDown() override {
        SetAppDataFolderSource(m_previous);
        qpxtest::RemoveFolderTree(m_root);
    }
    std::wstring m_root;
    AppDataFolderSource m_previous = nullptr;
};

}  // namespace

// Only the seam is adjusted: one backslash is added if neither side has one and dropped if both
// do. Two at the start of the part both stay, and an empty base takes the part unchanged.
TEST(JoinPath, OneBackslashBetween) {
    struct Case {
        const wchar_t* base;
        const wchar_t* part;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a\\", L"\\b", L"C:\\a\\b"}, {L"C:\\a", L"b", L"C:\\a\\b"},   {L"C:\\a", L"\\b", L"C:\\a\\b"},
        {L"C:\\a\\", L"b", L"C:\\a\\b"},   {L"", L"b", L"b"},              {L"", L"\\b", L"\\b"},
        {L"C:\\a", L"", L"C:\\a"},         {L"C:\\a", L"\\\\b", L"C:\\a\\\\b"},
    };
    for (const auto& c : cases) {
        std::wstring base = c.base;
        JoinPath(base, c.part);
        EXPECT_EQ(base, c.result) << c.base << L" + " << c.part;
    }
}

// FileExists answers true for folders as well as files. CreateDirectoryPath makes the missing
// parents too, and an existing folder counts as success.
TEST_F(SysHelpersTest, FileExistsAndCreateDirectoryPath) {
    EXPECT_FALSE(FileExists(L""));
    EXPECT_TRUE(FileExists(m_root));
    EXPECT_FALSE(FileExists(m_root + L"\\nothing"));

    const std::wstring deep = m_root + L"\\x\\y\\z";
    EXPECT_TRUE(CreateDirectoryPath(deep + L"\\"));
    EXPECT_TRUE(IsDir(m_root + L"\\x") && IsDir(m_root + L"\\x\\y") && IsDir(deep));
    EXPECT_TRUE(CreateDirectoryPath(deep)) << "an existing folder";

    // With extra attributes set, comparing the whole value with FILE_ATTRIBUTE_DIRECTORY would
    // fail; the directory bit has to be tested by itself.
    ASSERT_TRUE(SetFileAttributesW(deep.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    EXPECT_TRUE(CreateDirectoryPath(deep)) << "an existing folder with other attributes";

    const std::wstring file = m_root + L"\\file";
    UniqueHandle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    // Closed at once, so the checks below meet an ordinary file and not one held open without
    // sharing.
    h.Reset();
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(CreateDirectoryPath(file)) << "a file is in the way";
    EXPECT_FALSE(CreateDirectoryPath(file + L"\\sub"));
    EXPECT_FALSE(CreateDirectoryPath(L""));
}

TEST_F(SysHelpersTest, UserDataFolderIsCreatedCachedAndRecreated) {
    const std::wstring expected = g_appData + L"\\Pellorin\\Quenmark Pro\\Version 6.1";
    wchar_t buffer[MAX_PATH] = L"untouched";
    ASSERT_TRUE(GetUserDataFolder(buffer));
    EXPECT_EQ(std::wstring(buffer), expected);
    EXPECT_TRUE(IsDir(expected));

    // Reset after the first call, so the counter covers the second one alone.
    g_sourceCalls = 0;
    std::wstring again;
    ASSERT_TRUE(GetUserDataFolder(again));
    EXPECT_EQ(again, expected);
    EXPECT_EQ(g_sourceCalls.load(), 0) << "the second call answers from the cache";

    // The cached path is still right, but its folder is gone; a cache that skipped the check would
    // hand out a path that cannot be written to.
    qpxtest::RemoveFolderTree(g_appData);
    ASSERT_FALSE(IsDir(expected));
    ASSERT_TRUE(GetUserDataFolder(again));
    EXPECT_TRUE(IsDir(expected)) << "a deleted folder is made again";
    EXPECT_EQ(GetUserDataFilePath(L"results.qpx"), expected + L"\\results.qpx");

    // Eight characters cannot hold the path. The buffer must stay as it was, with no cut-off path
    // in it.
    wchar_t tiny[8] = L"keep";
    EXPECT_FALSE(GetUserDataFolder(tiny, 8)) << "the path does not fit";
    EXPECT_STREQ(tiny, L"keep");
}

TEST_F(SysHelpersTest, UserDataFolderFailsWithoutAFolder) {
    // An earlier test in the same process may have filled the cache, so the failure expected here
    // also needs a change of source to discard the cached path.
    SetAppDataFolderSource(NoAppData);
    wchar_t buffer[MAX_PATH] = L"keep";
    EXPECT_FALSE(GetUserDataFolder(buffer));
    EXPECT_STREQ(buffer, L"keep");
    EXPECT_EQ(GetUserDataFilePath(L"x"), L"");

    // A folder that cannot be created: a file stands where the product folder would be.
    SetAppDataFolderSource(ScratchAppData);
    // The parent has to exist before the blocking file can be placed in it.
    CreateDirectoryW(g_appData.c_str(), nullptr);
    UniqueHandle h(CreateFileW((g_appData + L"\\Pellorin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    h.Reset();
    EXPECT_FALSE(GetUserDataFolder(buffer));
    EXPECT_STREQ(buffer, L"keep");
}

TEST_F(SysHelpersTest, UserDataFolderFirstCallsFromManyThreadsAgree) {
    // Sized in advance so that each thread writes its own element and the vector does not move
    // while they run. The index is captured by value, as the loop changes it.
    std::vector<std::wstring> answers(16);
    std::vector<UniqueHandle> threads;
    for (size_t i = 0; i < answers.size(); ++i)
        threads.push_back(StartThread([&answers, i] { GetUserDataFolder(answers[i]); }));
    // The answers may be read only once the threads have ended.
    for (auto& t : threads) ASSERT_TRUE(WaitForThread(t, 20000));
    for (const auto& a : answers) EXPECT_EQ(a, g_appData + L"\\Pellorin\\Quenmark Pro\\Version 6.1");
}

// Asks for the real folder, so the fixture is not needed. A failed lookup leaves the output text
// alone.
TEST(SpecialFolders, AppDataAndAnUnknownId) {
    std::wstring path = L"keep";
    EXPECT_TRUE(GetSpecialFolderPath(path, CSIDL_APPDATA));
    EXPECT_TRUE(IsDir(path));
    std::wstring bad = L"keep";
    EXPECT_FALSE(GetSpecialFolderPath(bad, 0x7F));
    EXPECT_EQ(bad, L"keep");
}

// KB and MB begin at 1204 of the smaller unit, while the division is by 1024 and cuts the
// fraction: 1204 / 1024 = 1.17 gives "1 KB", and 1204 * 1024 - 1 bytes give "1203 KB". The step to
// GB differs: 1024 MB already shows as "1.00 GB", with two decimals.
TEST(FormatFileSize, ThresholdsAndTruncation) {
    struct Case {
        uint64_t size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 Bytes"},
        {1203, L"1203 Bytes"},
        {1204, L"1 KB"},
        {2047, L"1 KB"},
        {1204ull * 1024 - 1, L"1203 KB"},
        {1204ull * 1024, L"1 MB"},
        {1023ull * 1024 * 1024 + 524288, L"1023 MB"},
        {1024ull * 1024 * 1024, L"1.00 GB"},
        {1536ull * 1024 * 1024, L"1.50 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.size), c.text) << c.size;
}

// Each separator found adds a token, so "1..2" keeps its empty middle and "." gives two empty
// tokens. A separator that is empty or longer than one character gives a single empty token, not
// the text.
TEST(SplitString, TokensAndTheirEdges) {
    struct Case {
        const wchar_t* text;
        const wchar_t* sep;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"1.2.3.4", L".", {L"1", L"2", L"3", L"4"}},
        {L"1..2", L".", {L"1", L"", L"2"}},
        {L"", L".", {L""}},
        {L"abc", L".", {L"abc"}},
        {L"1.2", L"..", {L""}},
        {L"1.2", L"", {L""}},
        {L".", L".", {L"", L""}},
    };
    for (const auto& c : cases) {
        StringTokens t = SplitString(c.text, c.sep);
        EXPECT_EQ(t.tokens, c.tokens) << c.text;
        EXPECT_EQ(t.count, static_cast<int>(c.tokens.size()));
    }
    StringTokens t = SplitString(L"a.b", L".");
    EXPECT_EQ(GetToken(1, t), L"b");
    EXPECT_EQ(GetToken(2, t), L"") << "index equal to the count";
    EXPECT_EQ(GetToken(-1, t), L"");
}

// The name of 600 characters goes far beyond MAX_PATH (260), so it cannot fit a buffer of that
// size.
TEST_F(SysHelpersTest, RecycleBinRefusesMissingAndOverlongPaths) {
    const std::wstring missing = m_root + L"\\missing.txt";
    EXPECT_FALSE(DeleteToRecycleBin(missing));
    const std::wstring longPath = m_root + L"\\" + std::wstring(600, L'a');
    EXPECT_FALSE(DeleteToRecycleBin(longPath));
    EXPECT_FALSE(DeleteToRecycleBin(nullptr, 3));
}

// Expects a 32-bit test process on a 64-bit system. Redirection is switched per thread, so it must
// be restored on this thread before later tests open system files.
TEST(Wow64, RedirectionAndVersion) {
    EXPECT_TRUE(IsWow64());
    PVOID old = nullptr;
    ASSERT_NE(DisableWow64FsRedirection(&old), 0);
    EXPECT_NE(RevertWow64FsRedirection(old), 0);
    EXPECT_GE(GetOSMajorVersion(), 5u);
    EXPECT_EQ(GetOSMajorVersion(), GetOSMajorVersion());
    EXPECT_LT(GetOSMinorVersion(), 10u);
}

// Depends on the account that runs the tests.
TEST(IsUserAdmin, TheWinePrefixUserIsAnAdministrator) { EXPECT_TRUE(IsUserAdmin()); }

TEST(FileVersionInfo, ReadsASystemLibrary) {
    wchar_t dir[MAX_PATH];
    GetSystemDirectoryW(dir, MAX_PATH);
    FileVersionInfo info;
    ASSERT_TRUE(info.Load(std::wstring(dir) + L"\\kernel32.dll"));
    EXPECT_NE(info.GetTranslation(), 0u);
    EXPECT_FALSE(info.GetFileVersionString().empty());
    VS_FIXEDFILEINFO fixed{};
    ASSERT_TRUE(info.GetFixedInfo(fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    std::wstring text = info.GetFileVersionText();
    // Three commas mean four version parts.
    EXPECT_EQ(std::count(text.begin(), text.end(), L','), 3) << text;
    // After Free, and after a failed Load, the getters must answer with zero or empty text and not
    // with data of the earlier file.
    info.Free();
    EXPECT_EQ(info.GetTranslation(), 0u);
    EXPECT_EQ(info.GetFileVersionText(), L"");
    EXPECT_FALSE(info.Load(L"C:\\no\\such.dll"));
    EXPECT_EQ(info.GetFileVersionString(), L"");
}

namespace {

std::atomic<int> g_dispatched{0};
// Counts WM_APP alone, so messages the system sends to the window do not disturb the totals.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) {
        ++g_dispatched;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Registering a name twice fails harmlessly, as the class from the first call has the same
// procedure. The window belongs to the calling thread, which must also pump its messages and
// destroy it. It stays hidden until shown, since neither style used here contains WS_VISIBLE.
HWND MakeWindow(const wchar_t* className, DWORD style = WS_OVERLAPPEDWINDOW) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"qpx test", style, 10, 10, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
}

// This also removes a pending WM_QUIT, so it must not run where that message is still wanted.
void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

}  // namespace

TEST(PumpMessages, DispatchesAtMostElevenAndKeepsTheQuitRequest) {
    HWND hwnd = MakeWindow(L"QpxPumpTest", 0);
    ASSERT_NE(hwnd, nullptr);
    Drain();
    PumpMessages();  // starts from an empty queue: the count carries over otherwise
    for (int i = 0; i < 30; ++i) PostMessageW(hwnd, WM_APP, 0, 0);
    g_dispatched = 0;
    PumpMessages();
    EXPECT_LE(g_dispatched.load(), 11);
    EXPECT_GE(g_dispatched.load(), 1);
    // With at most 11 a call, 30 messages need three calls or more. The check for progress keeps a
    // pump that stalls from looping here forever.
    while (g_dispatched.load() < 30) {
        int before = g_dispatched.load();
        PumpMessages();
        ASSERT_GT(g_dispatched.load(), before);
        ASSERT_LE(g_dispatched.load() - before, 11);
    }

    // WM_QUIT is handed out after the other posted messages, so the pump can meet it once WM_APP
    // is done. It must then leave the request for the outer loop, exit code 3 included.
    PostQuitMessage(3);
    PostMessageW(hwnd, WM_APP, 0, 0);
    PumpMessages();
    MSG m;
    bool quitSeen = false;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quitSeen = true;
            EXPECT_EQ(m.wParam, 3u);
        } else {
            DispatchMessageW(&m);
        }
    }
    EXPECT_TRUE(quitSeen) << "the message loop still gets the request to end";
    DestroyWindow(hwnd);
}

TEST(Clipboard, CopiesTextAndFailsWhileAnotherWindowHoldsIt) {
    HWND hwnd = MakeWindow(L"QpxClipTest", 0);
    ASSERT_NE(hwnd, nullptr);
    const std::wstring text = L"HKEY_CURRENT_USER\\Software\\Qpx \u00E9";
    ASSERT_TRUE(CopyTextToClipboard(text, hwnd));
    ASSERT_TRUE(OpenClipboard(hwnd));
    // The handle belongs to the clipboard: it is locked to read and unlocked, but not freed.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), text);
    GlobalUnlock(data);
    CloseClipboard();

    // Another thread's window holds the clipboard open.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The two events fix the order: the copy is tried after the other thread has the clipboard,
    // and that thread lets go after the copy has failed.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle holder = StartThread([&] {
        HWND other = MakeWindow(L"QpxClipHolder", 0);
        if (OpenClipboard(other)) {
            SetEvent(opened);
            WaitForSingleObject(release, 20000);
            CloseClipboard();
        }
        DestroyWindow(other);
    });
    // If the holder could not open the clipboard, the event stays unset and the test stops here
    // after ten seconds.
    ASSERT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(CopyTextToClipboard(L"lost", hwnd));
    SetEvent(release);
    // The thread uses both events by reference, so it has to end before they are closed.
    ASSERT_TRUE(WaitForThread(holder, 20000));
    CloseHandle(opened);
    CloseHandle(release);
    DestroyWindow(hwnd);
}

// The window starts minimised, so being visible is not enough: it must also be restored. A null
// window gives false.
TEST(BringWindowToFront, ShowsAndRestoresTheWindow) {
    HWND hwnd = MakeWindow(L"QpxFrontTest");
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_MINIMIZE);
    Drain();
    BringWindowToFront(hwnd);
    Drain();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_FALSE(BringWindowToFront(nullptr));
    DestroyWindow(hwnd);  // Wine waits about two seconds for the display when the active window goes
}

TEST(StretchBitmapToDC, ScalesTheWholeBitmap) {
    WindowDc screen(nullptr);
    UniqueCreatedDc target(CreateCompatibleDC(screen.Get()));
    // Made from the screen because a new memory context holds a monochrome bitmap, and one made
    // from that would lose the colours.
    UniqueBitmap canvas(CreateCompatibleBitmap(screen.Get(), 8, 8));
    UniqueBitmap source(CreateCompatibleBitmap(screen.Get(), 2, 2));
    {
        // The block ends before the stretch, since GDI lets a bitmap be selected into just one
        // device context at a time.
        UniqueCreatedDc paint(CreateCompatibleDC(screen.Get()));
        SelectObjectScope sel(paint.Get(), source.Get());
        SetPixel(paint.Get(), 0, 0, RGB(255, 0, 0));
        SetPixel(paint.Get(), 1, 0, RGB(0, 255, 0));
        SetPixel(paint.Get(), 0, 1, RGB(0, 0, 255));
        SetPixel(paint.Get(), 1, 1, RGB(255, 255, 255));
    }
    SelectObjectScope sel(target.Get(), canvas.Get());
    // Each source pixel becomes a 2 by 2 block: red covers columns 2 to 3 and green 4 to 5. The
    // four points read below are the outer corners of the result, so a shifted or cropped copy
    // shows.
    StretchBitmapToDC(source.Get(), target.Get(), 2, 2, 4, 4, 2, 2);
    EXPECT_EQ(GetPixel(target.Get(), 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.Get(), 5, 2), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(target.Get(), 2, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.Get(), 5, 5), RGB(255, 255, 255));
}
