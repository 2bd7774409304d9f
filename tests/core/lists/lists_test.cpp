#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/UserLists.h"
#include "framework/File.h"
#include "framework/Strings.h"
#include "tests/core/coresupport/CoreTestEnv.h"

namespace {

using Bytes = std::vector<uint8_t>;
using List = std::vector<std::wstring>;

Bytes ReadBytes(const std::wstring& path) {
    Bytes b;
    ReadWholeFile(path, b);
    return b;
}

void WriteBytes(const std::wstring& path, const Bytes& b) { ASSERT_TRUE(WriteWholeFile(path, b)); }

// The entries the golden files were built from.
List OneEntry() { return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}"}; }
List ThreeHundredEntries() {
    List out;
    for (int i = 0; i < 300; ++i) {
        if (i == 7) out.push_back(L"HKEY_CURRENT_USER\\Software\\Caf\u00E9\\\u65E5\u672C");
        else if (i == 150) out.push_back(L"HKEY_CURRENT_USER\\" + std::wstring(300 - 18, L'x'));
        else out.push_back(FormatString(L"HKEY_CURRENT_USER\\Software\\Test\\Entry%03d", i));
    }
    return out;
}

// Where entry k starts in the 300-entry file (the header's size does not change below 0xFFFF).
size_t OffsetOfEntry(size_t k) {
    const List all = ThreeHundredEntries();
    return BuildListFileBytes(List(all.begin(), all.begin() + k)).size();
}

class Lists : public ::testing::Test {
protected:
    void SetUp() override {
        app.m_arrExcludeList.clear();
        app.m_arrTempHLList.clear();
        folder = env.DataFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        app.m_arrExcludeList.clear();
        app.m_arrTempHLList.clear();
    }
    std::wstring InData(const wchar_t* name) const { return folder + L"\\" + name; }

    coretest::ScratchEnvironment env;
    CKUVApp& app = GetApp();
    std::wstring folder;
};

TEST_F(Lists, WrittenFilesMatchGoldenBytes) {
    struct Case {
        const wchar_t* golden;
        List list;
    } cases[] = {{L"golden\\empty.qpx", {}}, {L"golden\\one.qpx", OneEntry()},
                 {L"golden\\three_hundred.qpx", ThreeHundredEntries()}};
    for (const auto& c : cases) {
        const Bytes golden = ReadBytes(c.golden);
        ASSERT_FALSE(golden.empty()) << c.golden;
        EXPECT_EQ(BuildListFileBytes(c.list), golden) << c.golden;

        app.m_arrExcludeList = c.list;
        app.SaveExcludeList();
        EXPECT_EQ(ReadBytes(InData(kExcludeListFileName)), golden) << c.golden;
        app.m_arrTempHLList = c.list;
        app.SaveTempHLList();
        EXPECT_EQ(ReadBytes(InData(kTempHLListFileName)), golden) << c.golden;
        EXPECT_FALSE(FileExists(InData(L"ExcludeList.qpx.tmp")));

        app.m_arrExcludeList = {L"stale"};
        app.LoadExcludeList();
        EXPECT_EQ(app.m_arrExcludeList, c.list) << c.golden;
        app.m_arrTempHLList = {L"stale"};
        app.LoadTempHLList();
        EXPECT_EQ(app.m_arrTempHLList, c.list) << c.golden;
    }
    // The long entry uses the 16-bit length form: FF FE FF, FF, 2C 01.
    const Bytes b = ReadBytes(L"golden\\three_hundred.qpx");
    const Bytes form = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
    EXPECT_NE(std::search(b.begin(), b.end(), form.begin(), form.end()), b.end());
}

TEST_F(Lists, UnmarkedAnsiStringsAreRead) {
    // count 3; one marked entry, one unmarked short one, one unmarked with the 16-bit length.
    Bytes b = {3, 0, 0, 0, 3, 0};
    const Bytes marked = {0xFF, 0xFE, 0xFF, 2, 'H', 0, 'K', 0};
    b.insert(b.end(), marked.begin(), marked.end());
    const std::string ansi = "HKEY_CURRENT_USER\\Caf\xE9";
    b.push_back(static_cast<uint8_t>(ansi.size()));
    b.insert(b.end(), ansi.begin(), ansi.end());
    const std::string longAnsi(300, 'a');
    b.push_back(0xFF);
    b.push_back(300 & 0xFF);
    b.push_back(300 >> 8);
    b.insert(b.end(), longAnsi.begin(), longAnsi.end());
    WriteBytes(InData(kExcludeListFileName), b);

    app.LoadExcludeList();
    ASSERT_EQ(app.m_arrExcludeList.size(), 3u);
    EXPECT_EQ(app.m_arrExcludeList[0], L"HK");
    EXPECT_EQ(app.m_arrExcludeList[1], AnsiToWide(ansi));
    EXPECT_EQ(app.m_arrExcludeList[1].substr(0, 21), L"HKEY_CURRENT_USER\\Caf");
    EXPECT_EQ(app.m_arrExcludeList[2], std::wstring(300, L'a'));
}

TEST_F(Lists, MissingFiles) {
    app.m_arrExcludeList = {L"kept"};
    app.m_arrTempHLList = {L"dropped"};
    app.LoadExcludeList();
    app.LoadTempHLList();
    EXPECT_EQ(app.m_arrExcludeList, List{L"kept"});
    EXPECT_TRUE(app.m_arrTempHLList.empty());
}

// A damaged exclusion list keeps what could be read, and its file is set aside before the
// next save writes the list again.
TEST_F(Lists, DamagedExclusionListKeepsEntriesAndFile) {
    const Bytes golden = ReadBytes(L"golden\\three_hundred.qpx");
    const List all = ThreeHundredEntries();
    struct Case {
        const char* what;
        Bytes bytes;
        size_t kept;
    };
    std::vector<Case> cases;
    // Cut inside entry 10.
    cases.push_back({"truncated", Bytes(golden.begin(), golden.begin() + OffsetOfEntry(10) + 20), 10});
    cases.push_back({"cut after header", Bytes(golden.begin(), golden.begin() + 6), 0});
    cases.push_back({"shorter than a count", Bytes(golden.begin(), golden.begin() + 3), 0});
    cases.push_back({"empty file", Bytes(), 0});
    Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    huge.insert(huge.end(), golden.begin() + 6, golden.begin() + OffsetOfEntry(1));
    cases.push_back({"huge count", huge, 1});
    Bytes hugeString = {1, 0, 0, 0, 1, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    cases.push_back({"huge string length", hugeString, 0});

    for (const auto& c : cases) {
        const std::wstring path = InData(kExcludeListFileName);
        DeleteFileW((path + L".bad").c_str());
        WriteBytes(path, c.bytes);
        app.m_arrExcludeList = {L"before"};
        app.LoadExcludeList();
        ASSERT_EQ(app.m_arrExcludeList.size(), c.kept) << c.what;
        for (size_t i = 0; i < c.kept; ++i) EXPECT_EQ(app.m_arrExcludeList[i], all[i]) << c.what;
        EXPECT_FALSE(FileExists(path)) << c.what;
        EXPECT_EQ(ReadBytes(path + L".bad"), c.bytes) << c.what;

        app.AddToExcludeList(L"HKEY_CURRENT_USER\\Software\\Added");
        app.SaveExcludeList();
        EXPECT_EQ(ReadBytes(path + L".bad"), c.bytes) << c.what;  // the save leaves it alone
        List back;
        EXPECT_EQ(ReadListFile(path, back), ListFileStatus::Ok) << c.what;
        EXPECT_EQ(back.size(), c.kept + 1) << c.what;
    }
}

// A list file that another program holds open can neither be read nor set aside; the
// saves made meanwhile must not replace it, and the first save after it is free again keeps
// it aside before writing the list.
TEST_F(Lists, AListFileHeldOpenIsNeverReplacedUnread) {
    const Bytes golden = ReadBytes(L"golden\\three_hundred.qpx");
    const std::wstring path = InData(kExcludeListFileName);
    WriteBytes(path, golden);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    app.LoadExcludeList();
    app.AddToExcludeList(L"HKEY_CURRENT_USER\\Software\\Added");
    app.SaveExcludeList();
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), golden);

    app.SaveExcludeList();
    EXPECT_EQ(ReadBytes(path + kDamagedFileSuffix), golden);
    List back;
    EXPECT_EQ(ReadListFile(path, back), ListFileStatus::Ok);
    EXPECT_EQ(back, List{L"HKEY_CURRENT_USER\\Software\\Added"});
}

TEST_F(Lists, DamagedTemporaryListKeepsEntriesBeforeTheDamage) {
    const Bytes golden = ReadBytes(L"golden\\three_hundred.qpx");
    WriteBytes(InData(kTempHLListFileName), Bytes(golden.begin(), golden.begin() + OffsetOfEntry(3) + 1));
    app.m_arrTempHLList = {L"stale"};
    app.LoadTempHLList();
    const List all = ThreeHundredEntries();
    EXPECT_EQ(app.m_arrTempHLList, List(all.begin(), all.begin() + 3));
    EXPECT_TRUE(FileExists(InData(L"TempHLList.qpx.bad")));
}

// The first count is not trusted; the array's own count is, and trailing bytes are ignored.
TEST_F(Lists, ReaderTakesTheArrayCount) {
    Bytes b = BuildListFileBytes({L"a", L"b"});
    b[0] = 9;
    b.push_back(0x00);
    WriteBytes(InData(L"x.qpx"), b);
    List out;
    EXPECT_EQ(ReadListFile(InData(L"x.qpx"), out), ListFileStatus::Ok);
    EXPECT_EQ(out, (List{L"a", L"b"}));
    EXPECT_EQ(ReadListFile(InData(L"missing.qpx"), out), ListFileStatus::Missing);
    EXPECT_EQ(out, (List{L"a", L"b"}));
}

// A save that cannot complete leaves the previous file exactly as it was.
TEST_F(Lists, FailedSaveKeepsThePreviousFile) {
    const std::wstring path = InData(kExcludeListFileName);
    app.m_arrExcludeList = OneEntry();
    app.SaveExcludeList();
    const Bytes before = ReadBytes(path);
    // The temporary file's name is taken by a folder, so the new list cannot be written.
    ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    app.m_arrExcludeList = ThreeHundredEntries();
    app.SaveExcludeList();
    EXPECT_EQ(ReadBytes(path), before);
    RemoveDirectoryW((path + L".tmp").c_str());
    app.SaveExcludeList();
    EXPECT_EQ(ReadBytes(path), ReadBytes(L"golden\\three_hundred.qpx"));
}

TEST_F(Lists, AddToExcludeListIgnoresCase) {
    app.AddToExcludeList(L"HKEY_CURRENT_USER\\Software\\Foo");
    app.AddToExcludeList(L"hkey_current_user\\software\\FOO");
    app.AddToExcludeList(L"HKEY_CURRENT_USER\\Software\\Foo\\Bar");
    EXPECT_EQ(app.m_arrExcludeList,
              (List{L"HKEY_CURRENT_USER\\Software\\Foo", L"HKEY_CURRENT_USER\\Software\\Foo\\Bar"}));
    EXPECT_FALSE(FileExists(InData(kExcludeListFileName)));  // nothing is written by adding
}

}  // namespace
