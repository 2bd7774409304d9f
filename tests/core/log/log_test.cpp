#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/SysHelpers.h"
#include "framework/File.h"
#include "framework/Thread.h"
#include "tests/core/log/LogTestFiles.h"
#include "tests/support/ScratchFolder.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::wstring(dir) + L"qpx_log_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::wstring(info->name(), info->name() + strlen(info->name()));
        Clean();
        ASSERT_TRUE(CreateDirectoryPath(m_dir));
    }
    void TearDown() override { Clean(); }
    void Clean() { qpxtest::RemoveFolderTree(m_dir); }
    std::wstring m_dir;
};

}  // namespace

TEST(LogFileName, MonthDayAndFourDigitYear) {
    SYSTEMTIME march{2024, 3, 5, 15, 23, 59, 0, 0};
    SYSTEMTIME eve{2024, 12, 2, 31, 0, 0, 0, 0};
    EXPECT_EQ(BuildLogFileName(L"C:\\data", march), L"C:\\data\\log_03-15-2024.log");
    EXPECT_EQ(BuildLogFileName(L"C:\\data", eve), L"C:\\data\\log_12-31-2024.log");
}

TEST_F(LogTest, LinesAreNumberedUtf16WithoutMark) {
    const std::wstring path = m_dir + L"\\sub\\folder\\log_01-02-2025.log";
    LogFile log;
    log.Open(path);
    ASSERT_TRUE(log.IsOpen()) << "missing folders are made";
    EXPECT_EQ(log.GetFileName(), path);
    log.WriteLine(L"first");
    log.WriteLine(L"");  // nothing, and no number used up
    log.WriteLine(L"two\r\nparts");
    EXPECT_EQ(log.GetLineNumber(), 3);
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.WriteLine(L"after close");  // dropped

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], '1');
    EXPECT_EQ(bytes[1], 0) << "no byte-order mark";
    EXPECT_EQ(ReadUtf16(path), L"1   first\r\n2   two\r\nparts\r\n3   Closing Log\r\n\r\n\r\n");
}

TEST_F(LogTest, ReopeningAppendsAndNumbersFromOneAgain) {
    const std::wstring path = m_dir + L"\\log.log";
    WriteUtf16(path, L"1   earlier process\r\n");
    LogFile log;
    log.SetLineNumber(1);
    log.Open(path);
    ASSERT_TRUE(log.IsOpen());
    log.WriteLine(L"new");
    log.Close();
    EXPECT_EQ(ReadUtf16(path), L"1   earlier process\r\n1   new\r\n2   Closing Log\r\n\r\n\r\n");
}

TEST_F(LogTest, TwoWritersOnOneFileNeverOverwriteEachOther) {
    const std::wstring path = m_dir + L"\\shared.log";
    LogFile a, b;
    a.Open(path);
    b.Open(path);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    a.WriteLine(L"a1");
    b.WriteLine(L"b1");
    a.WriteLine(L"a2");
    b.WriteLine(L"b2");
    EXPECT_EQ(ReadUtf16(path), L"1   a1\r\n1   b1\r\n2   a2\r\n2   b2\r\n");
}

TEST_F(LogTest, AnUnopenablePathLeavesTheLogClosed) {
    LogFile log;
    log.Open(m_dir);  // a folder
    EXPECT_FALSE(log.IsOpen());
    log.WriteLine(L"dropped");
    EXPECT_EQ(log.GetLineNumber(), 1);
    log.Close();
}

TEST_F(LogTest, ARelativePathIsBesideTheProgram) {
    const std::wstring name = L"qpx_relative_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring expected = exe;
    expected = expected.substr(0, expected.rfind(L'\\') + 1) + name;
    {
        LogFile log;
        log.Open(name);
        ASSERT_TRUE(log.IsOpen());
        log.WriteLine(L"here");
    }
    EXPECT_EQ(ReadUtf16(expected), L"1   here\r\n2   Closing Log\r\n\r\n\r\n") << "the destructor closes";
    DeleteFileW(expected.c_str());
}

TEST_F(LogTest, PruningKeepsTheFiveNewestLogs) {
    struct File {
        const wchar_t* name;
        int daysAgo;
        bool survives;
    };
    const File seven[] = {
        {L"log_01-01-2024.log", 1, true}, {L"zzz.log", 2, true},           {L"log_01-03-2024.log", 3, true},
        {L"a.LOG", 4, true},              {L"log_01-05-2024.log", 5, true}, {L"log_12-31-2030.log", 6, false},
        {L"b.log", 7, false},
    };
    for (const auto& f : seven) {
        WriteUtf16(m_dir + L"\\" + f.name, L"x");
        SetWriteTime(m_dir + L"\\" + f.name, f.daysAgo);
    }
    WriteUtf16(m_dir + L"\\old.txt", L"x");
    SetWriteTime(m_dir + L"\\old.txt", 100);
    WriteUtf16(m_dir + L"\\notes.logs", L"x");
    SetWriteTime(m_dir + L"\\notes.logs", 100);
    CreateDirectoryW((m_dir + L"\\folder.log").c_str(), nullptr);

    CKeepNumberofLogsLimited pruning;
    EXPECT_FALSE(pruning.DeleteOldLogsIn(m_dir));
    for (const auto& f : seven) EXPECT_EQ(FileExists(m_dir + L"\\" + f.name), f.survives) << f.name;
    EXPECT_TRUE(FileExists(m_dir + L"\\old.txt"));
    EXPECT_TRUE(FileExists(m_dir + L"\\notes.logs"));
    ASSERT_EQ(pruning.m_arrFiles.size(), 7u);
    EXPECT_EQ(pruning.m_arrFiles[0].fileName, L"log_01-01-2024.log") << "newest first";
    EXPECT_EQ(pruning.m_arrFiles[6].fileName, L"b.log");

    // Five left: nothing more to delete (and the count says so).
    CKeepNumberofLogsLimited again;
    EXPECT_FALSE(again.DeleteOldLogsIn(m_dir));
    EXPECT_EQ(again.m_arrFiles.size(), 5u);
    DeleteFileW((m_dir + L"\\zzz.log").c_str());
    CKeepNumberofLogsLimited four;
    EXPECT_TRUE(four.DeleteOldLogsIn(m_dir));
    EXPECT_EQ(four.m_arrFiles.size(), 4u);
}

namespace {
std::wstring g_appData;
bool TestAppData(std::wstring& out) {
    out = g_appData;
    return true;
}
bool NoAppData(std::wstring&) { return false; }
}  // namespace

TEST_F(LogTest, PruningWorksInTheDataFolderAndNeverWithoutOne) {
    g_appData = m_dir;
    AppDataFolderSource previous = SetAppDataFolderSource(TestAppData);
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));
    for (int i = 0; i < 6; ++i) {
        std::wstring p = folder + L"\\" + std::to_wstring(i) + L".log";
        WriteUtf16(p, L"x");
        SetWriteTime(p, i + 1);
    }
    CKeepNumberofLogsLimited pruning;
    EXPECT_FALSE(pruning.DeleteOldLogs());
    EXPECT_FALSE(FileExists(folder + L"\\5.log"));
    EXPECT_TRUE(FileExists(folder + L"\\4.log"));

    SetAppDataFolderSource(NoAppData);
    CKeepNumberofLogsLimited none;
    EXPECT_TRUE(none.DeleteOldLogs());
    EXPECT_TRUE(none.m_arrFiles.empty());
    SetAppDataFolderSource(previous);
}
