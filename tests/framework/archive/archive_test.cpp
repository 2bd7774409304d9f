/*
 * Pins the byte format shared by ArchiveWriter and ArchiveReader. Expected bytes are written by
 * hand, so a change made to both classes alike still fails a test. Other tests send the writer's
 * output through a reader, in memory and through a file. The damage tests shorten or corrupt
 * records and check that the reader refuses them and remains failed. Fields carry no names, so
 * reads must follow the order of the writes.
 */
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

#include "framework/Archive.h"
#include "framework/File.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first and without a terminator: U+00E9 becomes E9 00. It does not use ArchiveWriter, so
// the expected bytes are independent of the code under test.
Bytes Utf16(const std::wstring& s) {
    Bytes b;
    for (wchar_t c : s) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs through the alphabet again and again, so a shifted or missing piece changes the text, which
// a single repeated letter would hide.
std::wstring Repeat(size_t n) {
    std::wstring s(n, L'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<wchar_t>(L'a' + i % 26);
    return s;
}

Bytes StringBytes(const std::wstring& s) {
    ArchiveWriter w;
    w.WriteString(s);
    return w.Bytes();
}

}  // namespace

// WriteInt(-2) gives FE FF FF FF in two's complement, and WriteBool takes four bytes, not one.
TEST(ArchiveWriter, IntegersAreLittleEndian) {
    ArchiveWriter w;
    w.WriteByte(0xAB);
    w.WriteWord(0x1234);
    w.WriteDword(0x89ABCDEF);
    w.WriteInt(-2);
    w.WriteUInt64(0x0102030405060708ull);
    w.WriteBool(true);
    EXPECT_EQ(w.Bytes(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07,
                                0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00}));
}

// Counts up to 0xFFFE take two bytes. The word 0xFFFF announces a 32-bit count, so the count
// 0xFFFF itself already needs the six-byte form.
TEST(ArchiveWriter, ContainerCountForms) {
    struct Case {
        uint32_t n;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {3, {0x03, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        ArchiveWriter w;
        w.WriteCount(c.n);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.n;
    }
}

// After the mark FF FE FF comes the length in characters, not bytes. One byte serves up to 254; FF
// leads to a 16-bit length, as 300 = 0x012C gives FF 2C 01; FF FF FF leads to a 32-bit one. The
// last step comes at 0xFFFE and not 0xFFFF, because FF followed by the word 0xFFFE is the mark
// itself.
TEST(ArchiveWriter, StringLengthForms) {
    struct Case {
        size_t length;
        Bytes head;  // mark and length, before the characters
    } cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {2, {0xFF, 0xFE, 0xFF, 0x02}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        const std::wstring s = Repeat(c.length);
        EXPECT_EQ(StringBytes(s), Cat({c.head, Utf16(s)})) << c.length;
        ArchiveReader r(StringBytes(s));
        std::wstring back;
        ASSERT_TRUE(r.ReadString(back)) << c.length;
        EXPECT_EQ(back, s);
        EXPECT_TRUE(r.AtEnd());
    }
}

// A time is the 32-bit marker 0x8000000A followed by eight bytes. A map is a count and then key
// and value in turn; std::map is used because its sorted order makes the bytes predictable.
TEST(ArchiveWriter, TimeAndMap) {
    ArchiveWriter w;
    w.WriteTime(0x0000000165432100ll);
    std::map<std::wstring, std::wstring> map{{L"IDS_A", L"x"}, {L"k", L""}};
    w.WriteStringMap(map);
    EXPECT_EQ(w.Bytes(), Cat({{0x0A, 0x00, 0x00, 0x80, 0x00, 0x21, 0x43, 0x65, 0x01, 0x00, 0x00, 0x00},
                              {0x02, 0x00},
                              {0xFF, 0xFE, 0xFF, 0x05},
                              Utf16(L"IDS_A"),
                              {0xFF, 0xFE, 0xFF, 0x01},
                              Utf16(L"x"),
                              {0xFF, 0xFE, 0xFF, 0x01},
                              Utf16(L"k"),
                              {0xFF, 0xFE, 0xFF, 0x00}}));
}

// A list file as the program keeps its exclusion list: count, container count, strings.
TEST(ArchiveReader, ReadsAHandBuiltListFile) {
    // The number of items is stored twice, first as a plain DWORD and then as the container count
    // that ReadStringArray takes. The caller has to read the first one itself.
    const Bytes file = Cat({{0x02, 0x00, 0x00, 0x00},
                            {0x02, 0x00},
                            {0xFF, 0xFE, 0xFF, 0x03},
                            Utf16(L"K\u00E9y"),
                            {0xFF, 0xFE, 0xFF, 0x00}});
    ArchiveReader r(file);
    uint32_t count = 0;
    std::vector<std::wstring> items;
    ASSERT_TRUE(r.ReadDword(count));
    ASSERT_TRUE(r.ReadStringArray(items));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"K\u00E9y", L""}));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

// Without the mark, characters are single bytes and the lengths use the same steps: 03, then FF
// with a 16-bit 4, then FF FF FF with a 32-bit 2. The last string starts as "old" to show that an
// empty one replaces the content.
TEST(ArchiveReader, ReadsUnmarkedCodePageStrings) {
    const Bytes data = Cat({{0x03, 'a', 'b', 'c'},
                            {0xFF, 0x04, 0x00, 'w', 'x', 'y', 'z'},
                            {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'h', 'i'},
                            {0x00}});
    ArchiveReader r(data);
    std::wstring a, b, c, d = L"old";
    ASSERT_TRUE(r.ReadString(a));
    ASSERT_TRUE(r.ReadString(b));
    ASSERT_TRUE(r.ReadString(c));
    ASSERT_TRUE(r.ReadString(d));
    EXPECT_EQ(a, L"abc");
    EXPECT_EQ(b, L"wxyz");
    EXPECT_EQ(c, L"hi");
    EXPECT_EQ(d, L"");
    EXPECT_TRUE(r.AtEnd());
}

// The first four bytes are not the marker, so they are the time itself, 0x76543210. The next four
// are, so eight more follow, and all ones give -1.
TEST(ArchiveReader, TimeWithoutMarkerIsA32BitTime) {
    const Bytes data = {0x10, 0x32, 0x54, 0x76, 0x0A, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ArchiveReader r(data);
    int64_t t1 = 0, t2 = 0;
    ASSERT_TRUE(r.ReadTime(t1));
    ASSERT_TRUE(r.ReadTime(t2));
    EXPECT_EQ(t1, 0x76543210);
    EXPECT_EQ(t2, -1);
}

TEST(ArchiveRoundTrip, EveryKindBackAsWritten) {
    ArchiveWriter w;
    std::vector<std::wstring> list;
    for (int i = 0; i < 300; ++i) list.push_back(L"HKEY_CURRENT_USER\\Software\\" + std::to_wstring(i));
    // Takes one element past the one-byte length; the map value of 70000 characters below needs
    // the 32-bit form.
    list[150] = Repeat(300);
    std::unordered_map<std::wstring, std::wstring> map{{L"a", L"1"}, {L"b", Repeat(70000)}};
    w.WriteInt(-5);
    w.WriteStringArray(list);
    w.WriteStringMap(map);
    w.WriteTime(-86400);
    w.WriteInt64(-1234567890123ll);
    const uint8_t blob[3] = {1, 2, 3};
    w.WriteBytes(blob, 3);

    ArchiveReader r(w.Bytes());
    int32_t i = 0;
    std::vector<std::wstring> list2;
    std::unordered_map<std::wstring, std::wstring> map2;
    int64_t t = 0, big = 0;
    uint8_t blob2[3] = {};
    ASSERT_TRUE(r.ReadInt(i));
    ASSERT_TRUE(r.ReadStringArray(list2));
    ASSERT_TRUE(r.ReadStringMap(map2));
    ASSERT_TRUE(r.ReadTime(t));
    ASSERT_TRUE(r.ReadInt64(big));
    ASSERT_TRUE(r.ReadBytes(blob2, 3));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(list2, list);
    // An unordered map may write its pairs in any order, so the contents are compared and not the
    // bytes.
    EXPECT_EQ(map2, map);
    EXPECT_EQ(t, -86400);
    EXPECT_EQ(big, -1234567890123ll);
    EXPECT_EQ(blob2[2], 3);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ArchiveRoundTrip, ThroughAFile) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"qpx_archive_test_" + std::to_wstring(GetCurrentProcessId()) + L".bin";
    ArchiveWriter w;
    w.WriteString(L"file");
    ASSERT_TRUE(w.SaveToFile(path));
    ArchiveReader r;
    ASSERT_TRUE(r.LoadFromFile(path));
    std::wstring s;
    EXPECT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, L"file");
    // The file holds 12 bytes: mark and length take four, the four characters eight. The refusal
    // also marks a reader that had loaded well before as failed.
    EXPECT_FALSE(r.LoadFromFile(path, 2));  // larger than allowed: refused
    EXPECT_TRUE(r.Failed());
    DeleteFileW(path.c_str());
    ArchiveReader missing;
    EXPECT_FALSE(missing.LoadFromFile(path));
}

// Every prefix of a valid record is a damaged file: the read must fail cleanly.
TEST(ArchiveDamage, EveryTruncationIsARefusal) {
    ArchiveWriter w;
    w.WriteInt(7);
    w.WriteStringArray({L"one", Repeat(300), L""});
    w.WriteTime(100);
    w.WriteStringMap(std::map<std::wstring, std::wstring>{{L"k", L"v"}});
    const Bytes full = w.Bytes();
    // Stops one short of the full size, which would read well. A cut of 0 is the empty file.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        ArchiveReader r(full.data(), cut);
        int32_t i = 0;
        std::vector<std::wstring> list{L"kept"};
        int64_t t = 0;
        std::map<std::wstring, std::wstring> map;
        // Stops at the first failure, so the later outputs are not filled.
        bool ok = r.ReadInt(i) && r.ReadStringArray(list) && r.ReadTime(t) && r.ReadStringMap(map);
        EXPECT_FALSE(ok) << "cut at " << cut;
        EXPECT_TRUE(r.Failed());
        // The number, the count and "one" end at byte 16, and the 300-character string runs to
        // byte 622. A cut below 30 therefore always fails before the list is complete; later cuts
        // may come after it was read and replaced.
        if (cut < 30) {
            EXPECT_EQ(list, std::vector<std::wstring>{L"kept"}) << "a failed read leaves its output alone";
        }
    }
}

// The first two counts exceed the bytes left, though a string takes at least one. The others have
// a believable count of 1 and fail on the length of the string, which must be checked before room
// is made for it.
TEST(ArchiveDamage, HugeCountsAndLengthsAreRefusedWithoutAllocating) {
    const Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00},                    // count 0x7FFFFFFF, one byte left
        {0xFE, 0xFF, 0x00, 0x00},                                      // count 0xFFFE, two bytes left
        {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF},  // 32-bit length
        {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},                          // 64-bit length
        {0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x05, 'a', 0x00, 'b', 0x00},   // 5 characters, 2 there
        {0x01, 0x00, 0xFF, 0x10, 0x00, 'a'},                           // 16 code-page bytes, 1 there
    };
    for (const auto& data : cases) {
        ArchiveReader r(data);
        std::vector<std::wstring> items{L"kept"};
        EXPECT_FALSE(r.ReadStringArray(items));
        EXPECT_EQ(items, std::vector<std::wstring>{L"kept"});
        EXPECT_TRUE(r.Failed());
    }
    const Bytes mapCount = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00};  // 3 pairs need 6 bytes at least
    ArchiveReader m(mapCount);
    std::map<std::wstring, std::wstring> map;
    EXPECT_FALSE(m.ReadStringMap(map));
}

// A damaged count that the bytes left still allow (one byte per empty string) must not be
// turned into room for that many strings before the first one is even read.
TEST(ArchiveDamage, ALargeCountIsNotReservedAhead) {
    const size_t size = 100u * 1024u * 1024u;
    Bytes data(size, 0xFF);  // every string here starts a length form that runs past the end
    data[0] = 0xFF;
    data[1] = 0xFF;
    // Six bytes go to the 0xFFFF word and the count, so this count equals the bytes left and
    // passes a plain comparison. At 24 bytes per string object, reserving for it would take about
    // 2.5 GB.
    const uint32_t count = static_cast<uint32_t>(size - 6);
    for (int i = 0; i < 4; ++i) data[2 + i] = static_cast<uint8_t>(count >> (8 * i));
    ArchiveReader r(data);
    std::vector<std::wstring> items{L"kept"};
    EXPECT_FALSE(r.ReadStringArray(items));
    EXPECT_EQ(items, std::vector<std::wstring>{L"kept"});
}

// Three bytes cannot fill a DWORD, and the output keeps its value. As later reads fail too, a
// caller can chain reads and check once at the end.
TEST(ArchiveDamage, AFailureIsFinal) {
    const Bytes data = {0x01, 0x02, 0x03};
    ArchiveReader r(data);
    uint32_t d = 0xAAAA;
    EXPECT_FALSE(r.ReadDword(d));
    EXPECT_EQ(d, 0xAAAAu);
    uint8_t b = 0;
    EXPECT_FALSE(r.ReadByte(b)) << "bytes are left, but the reader already failed";
    // A null pointer counts as no data, whatever length comes with it.
    ArchiveReader empty(nullptr, 10);
    EXPECT_FALSE(empty.ReadByte(b));
}
