// WriteLog chooses its file once per process, so this executable holds only tests that
// go through the process-wide writer, the first of them making the first call.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/SysHelpers.h"
#include "framework/File.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "tests/core/log/LogTestFiles.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr const wchar_t* kChildVariable = L"QPX_WRITELOG_CHILD_APPDATA";

std::wstring g_appData;
bool TestAppData(std::wstring& out) {
    out = g_appData;
    return true;
}

std::wstring TodaysName(const std::wstring& folder) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return BuildLogFileName(folder, now);
}

std::wstring ScratchAppData(const wchar_t* tag) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // A fixed name: the main test's log stays open until its process ends, so the next run
    // clears what the last one left.
    return std::wstring(dir) + L"qpx_writelog_" + tag;
}

}  // namespace

// Runs only as the child process started below: one line, then the normal process exit.
TEST(WriteLogChild, WritesOneLineAndExits) {
    wchar_t appData[MAX_PATH];
    if (!GetEnvironmentVariableW(kChildVariable, appData, MAX_PATH)) GTEST_SKIP() << "only as a child";
    g_appData = appData;
    SetAppDataFolderSource(TestAppData);
    WriteLog(L"child line");
}

TEST(WriteLog, FirstCallsFromManyThreadsPruneOpenAndNumberWithoutTornLines) {
    g_appData = ScratchAppData(L"main");
    SetAppDataFolderSource(TestAppData);
    qpxtest::RemoveFolderTree(g_appData);
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));

    // Seven old logs (the day's file among them, newest) and two files that are not logs.
    const std::wstring today = TodaysName(folder);
    WriteUtf16(today, L"1   earlier process\r\n");
    SetWriteTime(today, 0);
    const wchar_t* older[] = {L"a.log", L"b.log", L"c.log", L"d.log", L"oldest-but-one.log", L"oldest.log"};
    for (int i = 0; i < 6; ++i) {
        WriteUtf16(folder + L"\\" + older[i], L"x");
        SetWriteTime(folder + L"\\" + older[i], i + 1);
    }
    WriteUtf16(folder + L"\\keep.txt", L"x");
    SetWriteTime(folder + L"\\keep.txt", 50);

    constexpr int kThreads = 12;
    constexpr int kLinesEach = 150;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ready{0};
    std::vector<UniqueHandle> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(StartThread([&, t] {
            ++ready;
            WaitForSingleObject(go, INFINITE);
            for (int i = 0; i < kLinesEach; ++i)
                WriteLog(FormatString(L"thread %02d line %03d %s", t, i, std::wstring(40, L'x' + (t % 3)).c_str()));
        }));
    }
    while (ready.load() < kThreads) Sleep(1);
    SetEvent(go);
    for (auto& th : threads) ASSERT_TRUE(WaitForThread(th, 60000));
    CloseHandle(go);
    WriteLog(L"");  // no line and no number

    EXPECT_FALSE(FileExists(folder + L"\\oldest.log"));
    EXPECT_FALSE(FileExists(folder + L"\\oldest-but-one.log"));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(FileExists(folder + L"\\" + older[i])) << older[i];
    EXPECT_TRUE(FileExists(folder + L"\\keep.txt"));

    const std::wstring text = ReadUtf16(today);
    ASSERT_EQ(text.compare(0, 21, L"1   earlier process\r\n"), 0) << "earlier lines stay";
    std::set<int> numbers;
    std::set<std::wstring> bodies;
    size_t pos = 21;
    int lines = 0;
    while (pos < text.size()) {
        size_t end = text.find(L"\r\n", pos);
        ASSERT_NE(end, std::wstring::npos);
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 2;
        size_t gap = line.find(L"   ");
        ASSERT_NE(gap, std::wstring::npos) << line;
        int n = std::stoi(line.substr(0, gap));
        std::wstring body = line.substr(gap + 3);
        int t = -1, i = -1;
        wchar_t fill[64] = {};
        ASSERT_EQ(swscanf(body.c_str(), L"thread %d line %d %63ls", &t, &i, fill), 3) << line;
        EXPECT_EQ(std::wstring(fill), std::wstring(40, L'x' + (t % 3))) << "torn line: " << line;
        numbers.insert(n);
        bodies.insert(body);
        ++lines;
    }
    EXPECT_EQ(lines, kThreads * kLinesEach);
    EXPECT_EQ(bodies.size(), static_cast<size_t>(kThreads * kLinesEach));
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kThreads * kLinesEach));
    EXPECT_EQ(*numbers.begin(), 1) << "each process numbers from 1";
    EXPECT_EQ(*numbers.rbegin(), kThreads * kLinesEach);
}

TEST(WriteLog, TheProcessExitClosesTheLog) {
    const std::wstring appData = ScratchAppData(L"child");
    g_appData = appData;
    SetAppDataFolderSource(TestAppData);
    qpxtest::RemoveFolderTree(g_appData);
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));

    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=WriteLogChild.*";
    SetEnvironmentVariableW(kChildVariable, appData.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(kChildVariable, nullptr);
    ASSERT_TRUE(started);
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_EQ(WaitForSingleObject(process.Get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.Get(), &code);
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(ReadUtf16(TodaysName(folder)), L"1   child line\r\n2   Closing Log\r\n\r\n\r\n");
    qpxtest::RemoveFolderTree(appData);
}
