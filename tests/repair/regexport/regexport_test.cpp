// The registry text export: the formatter piece by piece, the tree export's rules, and the
// system's own editor as the judge of the format (export, delete, import, compare).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/File.h"
#include "repair/Backup.h"
#include "repair/RegExport.h"
#include "tests/repair/support/RepairTestSupport.h"

using namespace repair_test;

namespace {

std::wstring HexList(size_t from, size_t to) {  // bytes from..to-1 of the pattern i
    std::wstring text;
    for (size_t i = from; i < to; ++i) text += FormatString(L"%02x%s", static_cast<unsigned>(i), i + 1 < to ? L"," : L"");
    return text;
}

struct PieceCase {
    const char* label;
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
    std::wstring expected;
};

std::vector<BYTE> Wide(const std::wstring& text, bool terminator = true) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + (terminator ? 1 : 0)) * sizeof(wchar_t));
}

std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

}  // namespace

TEST(RegExportFormatter, ValuePieces) {
    const std::vector<PieceCase> cases = {
        {"default value is bare @", L"", REG_SZ, Wide(L"abc"), L"@=\"abc\"\r\n"},
        {"a value named @ is quoted", L"@", REG_SZ, Wide(L"x"), L"\"@\"=\"x\"\r\n"},
        {"quotes and backslashes escaped", L"a\"b\\c", REG_SZ, Wide(L"C:\\x \"y\""),
         L"\"a\\\"b\\\\c\"=\"C:\\\\x \\\"y\\\"\"\r\n"},
        {"empty string keeps its terminator", L"e", REG_SZ, Wide(L""), L"\"e\"=\"\"\r\n"},
        {"line break goes out as hex(1)", L"n", REG_SZ, Wide(L"a\r\n"), L"\"n\"=hex(1):61,00,0d,00,0a,00,00,00\r\n"},
        {"embedded NUL goes out as hex(1)", L"n", REG_SZ, {0x61, 0, 0, 0, 0x62, 0, 0, 0}, L"\"n\"=hex(1):61,00,00,00,62,00,00,00\r\n"},
        {"odd length goes out as hex(1)", L"n", REG_SZ, {0x61, 0x62, 0x63}, L"\"n\"=hex(1):61,62,63\r\n"},
        {"missing terminator goes out as hex(1)", L"n", REG_SZ, Wide(L"ab", false), L"\"n\"=hex(1):61,00,62,00\r\n"},
        {"zero-length string", L"n", REG_SZ, {}, L"\"n\"=hex(1):\r\n"},
        {"dword most significant first", L"d", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, L"\"d\"=dword:12345678\r\n"},
        {"dword of two bytes is hex(4)", L"d", REG_DWORD, {0x78, 0x56}, L"\"d\"=hex(4):78,56\r\n"},
        {"empty binary", L"b", REG_BINARY, {}, L"\"b\"=hex:\r\n"},
        {"binary", L"b", REG_BINARY, {0x00, 0xff, 0x10}, L"\"b\"=hex:00,ff,10\r\n"},
        {"expandable string", L"x", REG_EXPAND_SZ, Wide(L"%a%"), L"\"x\"=hex(2):25,00,61,00,25,00,00,00\r\n"},
        {"multi string", L"m", REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0}, L"\"m\"=hex(7):61,00,00,00,00,00\r\n"},
        {"qword", L"q", REG_QWORD, {8, 7, 6, 5, 4, 3, 2, 1}, L"\"q\"=hex(b):08,07,06,05,04,03,02,01\r\n"},
        {"none", L"z", REG_NONE, {1}, L"\"z\"=hex(0):01\r\n"},
        {"full type number", L"t", 0x1234, {0xaa}, L"\"t\"=hex(1234):aa\r\n"},
        // The prefix is 8 characters: the first wrap comes after 23 bytes (position 77), the
        // next after 24 more (position 82 + 72 = 154).
        {"hex wrap at the 77-column rule", L"n", REG_BINARY, Pattern(50),
         L"\"n\"=hex:" + HexList(0, 23) + L",\\\r\n  " + HexList(23, 47) + L",\\\r\n  " + HexList(47, 50) + L"\r\n"},
        {"no wrap before the rule", L"n", REG_BINARY, Pattern(23), L"\"n\"=hex:" + HexList(0, 23) + L"\r\n"},
    };
    for (const auto& c : cases) {
        std::wstring piece;
        ASSERT_TRUE(FormatRegValue(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()), piece)) << c.label;
        EXPECT_EQ(WideToUtf8(c.expected), WideToUtf8(piece)) << c.label;
    }
}

TEST(RegExportFormatter, RefusesWhatTheFormatCannotCarry) {
    std::wstring out = L"unchanged";
    EXPECT_FALSE(FormatRegValueName(L"a\r\n[HKEY_LOCAL_MACHINE\\X]", out));
    EXPECT_FALSE(FormatRegValueName(std::wstring(L"a\0b", 3), out));
    EXPECT_FALSE(FormatRegKeyHeader(L"HKEY_CURRENT_USER\\a]\r\n[HKEY_LOCAL_MACHINE\\X", out));
    EXPECT_FALSE(FormatRegKeyHeader(L"", out));
    EXPECT_EQ(L"unchanged", out);
    BYTE one = 1;
    EXPECT_FALSE(FormatRegValue(L"tab\there", REG_BINARY, &one, 1, out));
    ASSERT_TRUE(FormatRegKeyHeader(L"HKEY_CURRENT_USER\\a [b] \"c\"", out));
    EXPECT_EQ(L"\r\n[HKEY_CURRENT_USER\\a [b] \"c\"]\r\n", out);
}

TEST(RegExportTree, RulesOfTheTreeExport) {
    ScratchKey scratch(L"exportrules");
    const REGSAM view = ViewSam(false);
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Bare", view);
    ::RegCloseKey(key);

    RegExportBuffer buffer;
    ASSERT_EQ(1u, buffer.Lines().size());
    // A key without values or sub-keys gives only its header.
    ASSERT_EQ(RegExportResult::Exported, ExportKey(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Bare\\\\", false));
    EXPECT_EQ(L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + scratch.Path() + L"\\Bare]\r\n",
              buffer.Text());

    const size_t pieces = buffer.Lines().size();
    // Missing, the other view's mirror and roots that are no roots add nothing.
    EXPECT_EQ(RegExportResult::Missing, ExportKey(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Nothing", false));
    EXPECT_EQ(RegExportResult::Failed, ExportKey(buffer, HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node", false));
    EXPECT_EQ(RegExportResult::Failed, ExportKey(buffer, HKEY_PERFORMANCE_DATA, L"X", false));
    EXPECT_EQ(RegExportResult::Failed, ExportKey(buffer, HKEY_LOCAL_MACHINE, L"", false));
    EXPECT_EQ(RegExportResult::Missing, ExportValue(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Bare", L"none", false));
    EXPECT_EQ(pieces, buffer.Lines().size());

    // A value the scratch buffer cannot hold makes the whole tree fail and leaves the buffer
    // as it was: the change it would back up must not happen.
    key = CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Big\\Inner", view);
    std::vector<BYTE> big(kRegExportDataBytes + 16, 0x5a);
    SetRaw(key, L"huge", REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
    ::RegCloseKey(key);
    EXPECT_EQ(RegExportResult::Failed, ExportKey(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Big", false));
    EXPECT_EQ(RegExportResult::Failed, ExportValue(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Big\\Inner", L"huge", false));
    // A name that would start a line of its own.
    key = CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Evil", view);
    SetText(key, L"x\"=\"\"\r\n[HKEY_CURRENT_USER\\QpxInjectedByName]\r\n\"y", REG_SZ, L"v");
    ::RegCloseKey(key);
    EXPECT_EQ(RegExportResult::Failed, ExportKey(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Evil", false));
    EXPECT_EQ(pieces, buffer.Lines().size());

    // HKEY_CURRENT_CONFIG is a root like the others.
    EXPECT_STREQ(L"HKEY_CURRENT_CONFIG", RegRootName(HKEY_CURRENT_CONFIG));
}

TEST(RegExportTree, ValueExportAndNewestFirstOrder) {
    ScratchKey scratch(L"exportorder");
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path(), ViewSam(false));
    SetText(key, L"v", REG_SZ, L"old");
    RegExportBuffer buffer;
    // Blanks around the key text would name another key than the change opens.
    EXPECT_EQ(RegExportResult::Failed, ExportValue(buffer, HKEY_LOCAL_MACHINE, L" " + scratch.Path(), L"v", false));
    EXPECT_EQ(RegExportResult::Failed, ExportValue(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\ ", L"v", false));
    ASSERT_EQ(RegExportResult::Exported, ExportValue(buffer, HKEY_LOCAL_MACHINE, scratch.Path() + L"\\", L"v", false));
    SetText(key, L"v", REG_SZ, L"new");
    ::RegCloseKey(key);
    ASSERT_EQ(RegExportResult::Exported, ExportKey(buffer, HKEY_LOCAL_MACHINE, scratch.Path(), false));
    const std::wstring header = L"\r\n[HKEY_LOCAL_MACHINE\\" + scratch.Path() + L"]\r\n";
    // The later export comes first, so the import ends with the oldest state.
    EXPECT_EQ(std::wstring(kRegFileHeader) + header + L"\"v\"=\"new\"\r\n" + header + L"\"v\"=\"old\"\r\n", buffer.Text());
}

TEST(RegExportFile, EmptyBufferWritesMarkAndHeader) {
    ScratchEnvironment env(L"regfile");
    std::wstring path;
    GetUserDataFolder(path);
    path += L"\\empty.reg";
    RegExportBuffer buffer;
    ASSERT_TRUE(WriteRegFile(buffer, path));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    std::wstring expected = L"\xFEFF" + std::wstring(kRegFileHeader);
    ASSERT_EQ(expected.size() * 2, bytes.size());
    EXPECT_EQ(0, memcmp(expected.data(), bytes.data(), bytes.size()));
    EXPECT_FALSE(WriteRegFile(buffer, path + L"\\no\\such\\folder.reg"));
}

// The system's registry editor is the judge: the text of the fixture, imported into the place
// the fixture was removed from, gives exactly the same tree, and nothing else.
TEST(RegExportFile, SystemEditorImportGivesTheSameTree) {
    ScratchEnvironment env(L"regedit");
    for (const auto& v : TestViews()) {
        SCOPED_TRACE(v.name);
        ScratchKey scratch(L"roundtrip");
        const REGSAM view = ViewSam(v.view64);
        const std::wstring fixture = scratch.Path() + L"\\Fixture";
        BuildEveryValueFixture(HKEY_LOCAL_MACHINE, fixture, view);
        const std::string before = DumpKey(HKEY_LOCAL_MACHINE, fixture, view);

        RegExportBuffer buffer;
        ASSERT_EQ(RegExportResult::Exported, ExportKey(buffer, HKEY_LOCAL_MACHINE, fixture, v.view64));
        std::wstring path;
        GetUserDataFolder(path);
        path += L"\\roundtrip.reg";
        ASSERT_TRUE(WriteRegFile(buffer, path));

        ASSERT_EQ(ERROR_SUCCESS, DeleteRegTree(HKEY_LOCAL_MACHINE, fixture.c_str(), view));
        ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, fixture, view));
        ASSERT_TRUE(ImportRegFile(path, v.view64));
        EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, fixture, view));
        // Data holding a key header stayed data.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Injected", view));
        if (IsWindows64()) {
            // The other view did not receive the tree.
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, fixture, ViewSam(!v.view64)));
        }
    }
}

// Entries found through the 32-bit view may name their key by its explicit mirror path; such
// a key is backed up like any other and comes back where it was.
TEST(RegExportFile, ExplicitMirrorPathRoundTrip) {
    if (!IsWindows64()) GTEST_SKIP() << "one registry view only";
    ScratchEnvironment env(L"mirror");
    ScratchKey scratch(L"mirror");
    const std::wstring native = scratch.Path() + L"\\K";
    const std::wstring mirror = L"Software\\Wow6432Node\\" + native.substr(9);
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, native + L"\\Sub", ViewSam(false));
    SetText(key, L"v", REG_SZ, L"32-bit side");
    ::RegCloseKey(key);
    const std::string before = DumpKey(HKEY_LOCAL_MACHINE, native, ViewSam(false));
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, mirror, ViewSam(false)));

    RegExportBuffer buffer;
    ASSERT_EQ(RegExportResult::Exported, ExportKey(buffer, HKEY_LOCAL_MACHINE, mirror, false));
    std::wstring path;
    GetUserDataFolder(path);
    path += L"\\mirror.reg";
    ASSERT_TRUE(WriteRegFile(buffer, path));
    ASSERT_EQ(ERROR_SUCCESS, DeleteRegTree(HKEY_LOCAL_MACHINE, native.c_str(), ViewSam(false)));
    ASSERT_TRUE(ImportRegFile(path, false));
    EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, native, ViewSam(false)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, native, ViewSam(true)));
}
