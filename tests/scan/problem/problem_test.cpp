// The problem record: its stored layout against bytes built by hand, damaged records, and
// the description and detail texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/CategoryTexts.h"
#include "framework/Archive.h"
#include "scan/Problem.h"
#include "tests/scan/enginesupport/ProblemTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// A marked UTF-16 string in the length forms of the format, built without the codec.
void PutString(Bytes& b, const std::wstring& s) {
    // 0xFFFE is written low byte first, so the mark reads FF FE FF in the stored bytes.
    b.push_back(0xFF);
    Put16(b, 0xFFFE);
    // A length byte of FF announces the 16-bit form, so 254 is the longest one-byte length. In the
    // 16-bit form 0xFFFF announces the 32-bit one and 0xFFFE is the value used in the mark, which
    // leaves 0xFFFD as its longest.
    if (s.size() <= 254) {
        b.push_back(static_cast<uint8_t>(s.size()));
    } else if (s.size() <= 0xFFFD) {
        b.push_back(0xFF);
        Put16(b, static_cast<uint16_t>(s.size()));
    } else {
        b.push_back(0xFF);
        Put16(b, 0xFFFF);
        Put32(b, static_cast<uint32_t>(s.size()));
    }
    // The length counts UTF-16 units, two bytes each, and no terminator follows them.
    for (wchar_t c : s) Put16(b, static_cast<uint16_t>(c));
}

Bytes Stored(const CProblem& p) {
    ArchiveWriter w;
    SerializeProblem(w, p);
    return w.Bytes();
}

// A record counts as loaded only when it uses up all the bytes; anything left over is a failure
// too, which catches a reader that stops early.
bool Load(const Bytes& bytes, CProblem& p) {
    ArchiveReader r(bytes);
    return SerializeProblem(r, p) && r.AtEnd();
}

using scantest::ExpectSameProblem;

TEST(ProblemRecord, NewRecordIsSelectedAndEmpty) {
    CProblem p;
    EXPECT_EQ(1, p.m_bChecked);
    EXPECT_EQ(0, p.m_b32Bit);
    EXPECT_EQ(0, p.m_nStatus);
    EXPECT_EQ(nullptr, p.m_pBackupHolder);
    EXPECT_TRUE(p.m_arrDetails.empty());
    // GetDetail checks its index at both ends, so callers may ask for a detail that a record does
    // not have.
    EXPECT_EQ(L"", p.GetDetail(0));
    p.m_arrDetails = {L"a", L"b"};
    EXPECT_EQ(L"b", p.GetDetail(1));
    EXPECT_EQ(L"", p.GetDetail(2));
    EXPECT_EQ(L"", p.GetDetail(-1));
}

TEST(ProblemRecord, EmptyRecordStoresFourByteStringsAndTwoByteCount) {
    CProblem p;
    p.m_nEntryType = 0;
    // In order: type, checked, the key, value name, value data and alternate key, the 32-bit flag,
    // then the detail count. That is 4 + 4 + 4 * 4 + 4 + 2 = 30 bytes.
    const Bytes golden = {0, 0, 0, 0,  1, 0, 0, 0,  0xFF, 0xFE, 0xFF, 0,  0xFF, 0xFE, 0xFF, 0,
                          0xFF, 0xFE, 0xFF, 0,  0xFF, 0xFE, 0xFF, 0,  0, 0, 0, 0,  0, 0};
    EXPECT_EQ(golden, Stored(p));
    CProblem back;
    // 7 is neither the default nor the stored value, so the comparison fails if the reader skips
    // this field.
    back.m_bChecked = 7;
    ASSERT_TRUE(Load(golden, back));
    ExpectSameProblem(p, back);
}

TEST(ProblemRecord, FullRecordMatchesHandBuiltBytes) {
    CProblem p;
    p.m_nEntryType = 41;
    p.m_bChecked = 0;
    p.m_strKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    p.m_strValueName = std::wstring(300, L'n');  // 16-bit length form: FF 2C 01
    p.m_strValueData = std::wstring(254, L'd');  // the longest one-byte length
    p.m_strAltKey = std::wstring(255, L'a');     // the shortest 16-bit length
    p.m_b32Bit = 1;
    // The accented letter is stored as E9 00, which shows that both bytes of a character are kept;
    // the empty second detail must still be counted and stored.
    p.m_arrDetails = {L"Missing \x00e9 file", L""};

    Bytes golden;
    Put32(golden, 41);
    Put32(golden, 0);
    PutString(golden, p.m_strKey);
    PutString(golden, p.m_strValueName);
    PutString(golden, p.m_strValueData);
    PutString(golden, p.m_strAltKey);
    Put32(golden, 1);
    Put16(golden, 2);
    PutString(golden, p.m_arrDetails[0]);
    PutString(golden, p.m_arrDetails[1]);
    // The value name's head as the format writes it.
    const size_t nameAt = 8 + (4 + p.m_strKey.size() * 2);
    // nameAt skips type and checked (8 bytes), the key's 4-byte head and its characters: 8 + 4 +
    // 64 * 2 = 140. The 4-byte head holds only while the key has at most 254 characters.
    EXPECT_EQ((Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}), Bytes(golden.begin() + nameAt, golden.begin() + nameAt + 6));

    EXPECT_EQ(golden, Stored(p));
    CProblem back;
    ASSERT_TRUE(Load(golden, back));
    ExpectSameProblem(p, back);
    // The backup holder is a pointer of the running program and is not part of the stored bytes.
    EXPECT_EQ(nullptr, back.m_pBackupHolder);
}

TEST(ProblemRecord, DetailCountOf0xFFFFUsesTheLongForm) {
    CProblem p;
    // 0xFFFF is the smallest count that cannot be written in 16 bits, since that value itself
    // announces the 32-bit count.
    p.m_arrDetails.assign(0xFFFF, std::wstring());
    const Bytes bytes = Stored(p);
    // type, checked, four empty strings, flag: 28 bytes; then FF FF and the 32-bit count.
    ASSERT_GE(bytes.size(), 34u);
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}), Bytes(bytes.begin() + 28, bytes.begin() + 34));
    CProblem back;
    ASSERT_TRUE(Load(bytes, back));
    EXPECT_EQ(0xFFFFu, back.m_arrDetails.size());
}

TEST(ProblemRecord, UnmarkedStringIsReadAsCodePageText) {
    Bytes bytes;
    Put32(bytes, 3);
    Put32(bytes, 1);
    // The first byte is not FF, so it is the length itself, and each character takes one byte.
    bytes.insert(bytes.end(), {3, 'a', 'b', 'c'});  // no UTF-16 mark
    // The other three strings are marked, so the reader must decide the form for each string, not
    // once for the record.
    for (int i = 0; i < 3; ++i) PutString(bytes, L"");
    Put32(bytes, 0);
    Put16(bytes, 0);
    CProblem back;
    ASSERT_TRUE(Load(bytes, back));
    EXPECT_EQ(L"abc", back.m_strKey);
}

TEST(ProblemRecord, DamagedRecordIsRefusedAndLeavesTheProblemAlone) {
    CProblem p;
    p.m_nEntryType = 23;
    p.m_strKey = L"HKEY_CURRENT_USER\\Software\\X";
    p.m_arrDetails = {L"one", L"two"};
    const Bytes good = Stored(p);
    // Every shorter file is a refusal, never a partial record.
    for (size_t n = 0; n < good.size(); ++n) {
        // A fresh record for each length keeps one failed load from hiding what another changed.
        // The key stays "untouched" even where the cut comes after the stored key, so fields may
        // be taken over only once the whole record has been read.
        CProblem back;
        back.m_strKey = L"untouched";
        ArchiveReader r(good.data(), n);
        EXPECT_FALSE(SerializeProblem(r, back)) << "length " << n;
        EXPECT_EQ(L"untouched", back.m_strKey);
        EXPECT_TRUE(back.m_arrDetails.empty());
    }

    // Counts and lengths far beyond the bytes that are there.
    Bytes hugeCount(good.begin(), good.begin() + 28);
    Put16(hugeCount, 0xFFFF);
    Put32(hugeCount, 0x7FFFFFFF);
    CProblem back;
    EXPECT_FALSE(Load(hugeCount, back));

    Bytes hugeString;
    Put32(hugeString, 1);
    Put32(hugeString, 1);
    // The mark is followed by FF and FF FF, which select the 32-bit length. 0x40000000 characters
    // would need 2 GiB, yet no byte follows, so the length has to be checked against what is left.
    hugeString.insert(hugeString.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF});
    Put32(hugeString, 0x40000000);
    EXPECT_FALSE(Load(hugeString, back));
}

// The format lists are globals shared by the whole test program, so each test works on
// replacements and puts the saved lists back afterwards.
class ProblemTexts : public ::testing::Test {
protected:
    void SetUp() override {
        m_desc = ProblemDescFormats;
        m_detail = ProblemDetailFormats;
        // Every valid type gets the same three-place pattern, so the resulting text depends only
        // on which arguments the type passes, not on the language texts.
        ProblemDescFormats.assign(kProblemTypeCount, L"%s|%s|%s");
        ProblemDetailFormats.assign(kProblemTypeCount, L"%s|%s|%s");
    }
    void TearDown() override {
        ProblemDescFormats = m_desc;
        ProblemDetailFormats = m_detail;
    }
    // Each field holds a different short text, so a result shows which field went to which place.
    static CProblem Make(int type) {
        CProblem p;
        p.m_nEntryType = type;
        p.m_strKey = L"K";
        p.m_strValueName = L"N";
        p.m_strValueData = L"D";
        p.m_arrDetails = {L"d0", L"d1", L"d2", L"d3"};
        return p;
    }
    std::vector<std::wstring> m_desc, m_detail;
};

// For example, type 1 passes only detail 1 to the description, giving "d1|%s|%s", and detail 1 and
// the key to the detail text, giving "d1|K|%s".
TEST_F(ProblemTexts, ArgumentsFollowTheEntryTypeTable) {
    struct Case {
        int type;
        const wchar_t* desc;
        const wchar_t* detail;
    };
    // The rows with "%s|%s|%s": missing arguments stay as "%s", unused ones are dropped.
    const Case cases[] = {
        {0, L"d1|D|%s", L"K|d1|D"},   {1, L"d1|%s|%s", L"d1|K|%s"},  {5, L"d2|%s|%s", L"K|d1|%s"},
        {13, L"D|d0|%s", L"K|d0|D"},  {14, L"%s|%s|%s", L"K|%s|%s"}, {15, L"d0|D|%s", L"K|d2|%s"},
        {21, L"d1|D|%s", L"D|K|%s"},  {22, L"d1|%s|%s", L"K|d2|d1"}, {23, L"D|%s|%s", L"N|K|D"},
        {28, L"d1|%s|%s", L"d2|D|K"}, {33, L"d1|%s|%s", L"N|K|%s"},  {34, L"d2|d2|%s", L"d2|d2|%s"},
        {40, L"d3|d2|%s", L"d1|d2|%s"}, {42, L"N|K|D", L"N|K|D"},    {43, L"N|K|D", L"N|K|D"},
    };
    for (const Case& c : cases) {
        const CProblem p = Make(c.type);
        EXPECT_EQ(c.desc, GetProblemDescriptionText(&p)) << "type " << c.type;
        EXPECT_EQ(c.detail, GetProblemDetailText(&p)) << "type " << c.type;
    }
}

// An empty name is replaced by DEFAULT in the description only. In the detail text it stays empty
// but still fills its place, so the result is "|K|D" and not "%s|K|D".
TEST_F(ProblemTexts, DeepScanDescriptionNamesTheDefaultValue) {
    CProblem p = Make(42);
    p.m_strValueName.clear();
    EXPECT_EQ(L"DEFAULT|K|D", GetProblemDescriptionText(&p));
    EXPECT_EQ(L"|K|D", GetProblemDetailText(&p));
}

TEST_F(ProblemTexts, OutOfRangeTypesAndNullGiveEmptyTexts) {
    // 44 is the first number past the types that have texts; -1 covers a negative index into the
    // lists.
    for (int type : {44, 100, -1}) {
        const CProblem p = Make(type);
        EXPECT_EQ(L"", GetProblemDescriptionText(&p));
        EXPECT_EQ(L"", GetProblemDetailText(&p));
    }
    EXPECT_EQ(L"", GetProblemDescriptionText(nullptr));
    EXPECT_EQ(L"", GetProblemDetailText(nullptr));
}

TEST_F(ProblemTexts, LanguageTextIsNeverAPrintfFormat) {
    // A translator's "%n" or a surplus "%s" must neither write memory nor read arguments
    // that were never passed.
    ProblemDescFormats[41] = L"%s %n %d %s %s %p";
    const CProblem p = Make(41);
    const std::wstring text = GetProblemDescriptionText(&p);
    // Type 41 passes the value data first, so the text begins with "D ", while "%n" has to come
    // through as plain characters.
    EXPECT_EQ(0u, text.find(L"D "));
    EXPECT_NE(std::wstring::npos, text.find(L"%n"));
}

}  // namespace
