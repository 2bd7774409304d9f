#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RegistryKey.h"
#include "framework/RegView.h"

namespace {

constexpr REGSAM kRead = KEY_READ;                       // 0x20019
constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;      // 0x2001F
constexpr REGSAM kRead64 = KEY_READ | KEY_WOW64_64KEY;   // 0x20119
constexpr REGSAM kRead32 = KEY_READ | KEY_WOW64_32KEY;   // 0x20219

// A test-unique scratch key, removed from both views of both roots afterwards.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = L"Software\\QpxTest_RegistryKey_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::wstring(info->name(), info->name() + strlen(info->name()));
        TearDown();
    }
    void TearDown() override {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            DeleteRegTree(HKEY_CURRENT_USER, m_path.c_str(), view);
            DeleteRegTree(HKEY_LOCAL_MACHINE, m_path.c_str(), view);
        }
    }
    bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
        UniqueHKey k;
        return OpenRegKey(root, path.c_str(), KEY_READ | view, k) == ERROR_SUCCESS;
    }
    // Writes a raw value through the system, bypassing the wrapper.
    void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        UniqueHKey k;
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw,
                                  nullptr),
                  ERROR_SUCCESS);
        k.Reset(raw);
        ASSERT_EQ(RegSetValueExW(k.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    void QueryRaw(const std::wstring& name, DWORD& type, DWORD& size) {
        UniqueHKey k;
        ASSERT_EQ(OpenRegKey(HKEY_CURRENT_USER, m_path.c_str(), KEY_READ, k), ERROR_SUCCESS);
        ASSERT_EQ(RegQueryValueExW(k.Get(), name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    }

    std::wstring m_path;
};

}  // namespace

TEST_F(RegistryKeyTest, OpenAndCreateRulesByAccessMask) {
    struct Case {
        HKEY root;
        REGSAM access;
        bool create;
        bool expectOpen;
    } cases[] = {
        {HKEY_CURRENT_USER, kRead, true, false},  // read-only never creates
        {HKEY_CURRENT_USER, kReadWrite, false, false},
        {HKEY_CURRENT_USER, kReadWrite, true, true},
        {HKEY_CURRENT_USER, kRead64, true, true},  // a view bit makes the mask not "exactly KEY_READ"
        {HKEY_LOCAL_MACHINE, kRead, true, false},
        {HKEY_LOCAL_MACHINE, kRead64, true, true},
        {HKEY_LOCAL_MACHINE, kRead32, true, true},
    };
    for (const auto& c : cases) {
        TearDown();
        CRegistryKey key(c.root);
        key.SetAccess(c.access);
        EXPECT_EQ(key.Open(c.root, m_path, c.create), c.expectOpen) << std::hex << c.access;
        EXPECT_EQ(key.GetKey() != nullptr, c.expectOpen);
        EXPECT_EQ(KeyExists(c.root, m_path, StripRegView(c.access) == c.access ? 0 : (c.access & 0x300)),
                  c.expectOpen);
        EXPECT_EQ(key.GetPath(), m_path);
        // Once the key exists, a read-only open succeeds.
        if (c.expectOpen) {
            CRegistryKey reader(c.root);
            reader.SetAccess(kRead | (c.access & 0x300));
            EXPECT_TRUE(reader.Open(c.root, m_path, false));
        }
    }
}

TEST_F(RegistryKeyTest, BothMachineViewsAreSeparate) {
    CRegistryKey k64(HKEY_LOCAL_MACHINE);
    k64.SetAccess(kReadWrite | KEY_WOW64_64KEY);
    ASSERT_TRUE(k64.Open(HKEY_LOCAL_MACHINE, m_path, true));
    ASSERT_TRUE(k64.WriteString(L"native", L"View"));
    CRegistryKey k32(HKEY_LOCAL_MACHINE);
    k32.SetAccess(kReadWrite | KEY_WOW64_32KEY);
    ASSERT_TRUE(k32.Open(HKEY_LOCAL_MACHINE, m_path, true));
    EXPECT_FALSE(k32.ValueExists(L"View"));
    ASSERT_TRUE(k32.WriteString(L"wow", L"View"));
    std::wstring v64, v32;
    EXPECT_TRUE(k64.ReadString(L"View", v64));
    EXPECT_TRUE(k32.ReadString(L"View", v32));
    EXPECT_EQ(v64, L"native");
    EXPECT_EQ(v32, L"wow");
    // Without a view bit the program's own (32-bit) view is used.
    CRegistryKey own(HKEY_LOCAL_MACHINE);
    own.SetAccess(kRead);
    ASSERT_TRUE(own.Open(HKEY_LOCAL_MACHINE, m_path));
    std::wstring vOwn;
    EXPECT_TRUE(own.ReadString(L"View", vOwn));
    EXPECT_EQ(vOwn, L"wow");
}

TEST_F(RegistryKeyTest, AFailedOpenHoldsNoKeySoWritesCannotReachTheRoot) {
    const std::wstring probe = L"QpxTestProbe_" + std::to_wstring(GetCurrentProcessId());
    CRegistryKey key(HKEY_CURRENT_USER);
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, m_path + L"\\missing"));
    EXPECT_EQ(key.GetKey(), nullptr);
    EXPECT_FALSE(key.WriteString(L"x", probe));
    DWORD one = 1;
    EXPECT_FALSE(key.WriteDword(probe, &one));
    EXPECT_FALSE(key.ValueExists(probe));
    EXPECT_NE(RegQueryValueExW(HKEY_CURRENT_USER, probe.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegDeleteValueW(HKEY_CURRENT_USER, probe.c_str());  // in case the check above failed
}

TEST_F(RegistryKeyTest, ASecondOpenClosesTheFirstHandleAndCallerKeysStayOpen) {
    CRegistryKey key(HKEY_CURRENT_USER);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path + L"\\a", true));
    HKEY first = key.GetKey();
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path + L"\\b", true));
    ASSERT_TRUE(key.WriteString(L"in b", L"Where"));
    if (key.GetKey() != first) {
        DWORD values = 0;
        EXPECT_EQ(RegQueryInfoKeyW(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE)
            << "the first handle was left open";
    }
    key.Close();
    key.Close();  // nothing held: nothing happens
    EXPECT_EQ(key.GetKey(), nullptr);

    // A key the caller opened and hands to the constructor stays the caller's.
    UniqueHKey mine;
    ASSERT_EQ(OpenRegKey(HKEY_CURRENT_USER, m_path.c_str(), KEY_READ, mine), ERROR_SUCCESS);
    {
        CRegistryKey borrowed(mine.Get());
        borrowed.SetAccess(kRead);
        std::vector<std::wstring> names;
        EXPECT_TRUE(borrowed.EnumValueNames(L"b", names));
        EXPECT_EQ(names, std::vector<std::wstring>{L"Where"});
    }
    DWORD subkeys = 0;
    EXPECT_EQ(RegQueryInfoKeyW(mine.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    // The predefined root survives a wrapper that held it.
    { CRegistryKey root(HKEY_CURRENT_USER); }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, m_path));
}

TEST_F(RegistryKeyTest, StringsAsStoredEvenWithoutTerminatorOrOfOddLength) {
    const wchar_t abc[] = L"abc";
    const wchar_t expand[] = L"%TEMP%\\x";
    SetRaw(L"NoTerminator", REG_SZ, abc, 6);
    SetRaw(L"OddLength", REG_SZ, abc, 5);  // 'a' 'b' and the low byte of 'c'
    SetRaw(L"Empty", REG_SZ, L"", 2);
    SetRaw(L"NoData", REG_SZ, nullptr, 0);
    SetRaw(L"Expand", REG_EXPAND_SZ, expand, sizeof(expand));
    DWORD number = 7;
    SetRaw(L"Number", REG_DWORD, &number, 4);
    CRegistryKey key(HKEY_CURRENT_USER);
    key.SetAccess(kRead);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path));
    struct Case {
        const wchar_t* name;
        bool ok;
        std::wstring expected;
    } cases[] = {
        {L"NoTerminator", true, L"abc"}, {L"OddLength", true, L"abc"}, {L"Empty", true, L""},
        {L"NoData", true, L""},          {L"Expand", true, expand},    {L"Number", false, L"unchanged"},
        {L"Missing", false, L"unchanged"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"unchanged";
        EXPECT_EQ(key.ReadString(c.name, out), c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(RegistryKeyTest, WriteStringStoresTheTerminator) {
    CRegistryKey key(HKEY_CURRENT_USER);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path, true));
    ASSERT_TRUE(key.WriteString(L"", L"Empty"));
    ASSERT_TRUE(key.WriteString(L"abc", L"Abc"));
    ASSERT_TRUE(key.WriteString(L"%SystemRoot%", L"Expand", true));
    DWORD type = 0, size = 0;
    QueryRaw(L"Empty", type, size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 2u);
    QueryRaw(L"Abc", type, size);
    EXPECT_EQ(size, 8u);
    QueryRaw(L"Expand", type, size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    std::wstring back;
    EXPECT_TRUE(key.ReadString(L"Expand", back));
    EXPECT_EQ(back, L"%SystemRoot%");
}

TEST_F(RegistryKeyTest, DwordAndBinaryKeepTheirTypesApart) {
    const DWORD four = 0x11223344;
    const unsigned long long eight = 0x1122334455667788ull;
    SYSTEMTIME when{2024, 3, 5, 15, 10, 30, 0, 0};
    SetRaw(L"Dword", REG_DWORD, &four, 4);
    SetRaw(L"Binary4", REG_BINARY, &four, 4);
    SetRaw(L"Qword", REG_QWORD, &eight, 8);
    SetRaw(L"Time", REG_BINARY, &when, sizeof(when));
    CRegistryKey key(HKEY_CURRENT_USER);
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_path));

    DWORD d = 0xDEAD;
    EXPECT_TRUE(key.ReadDword(L"Dword", &d));
    EXPECT_EQ(d, four);
    d = 0xDEAD;
    EXPECT_FALSE(key.ReadDword(L"Binary4", &d));
    EXPECT_FALSE(key.ReadDword(L"Qword", &d));
    EXPECT_FALSE(key.ReadDword(L"Missing", &d));
    EXPECT_EQ(d, 0xDEADu);

    SYSTEMTIME back{};
    DWORD size = sizeof(back);
    EXPECT_TRUE(key.ReadBinary(L"Time", &back, &size));
    EXPECT_EQ(size, sizeof(back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wDay, 15);
    unsigned char buffer[4] = {9, 9, 9, 9};
    size = sizeof(buffer);
    EXPECT_FALSE(key.ReadBinary(L"Dword", buffer, &size));
    EXPECT_EQ(buffer[0], 9) << "a value of another type leaves the buffer alone";
    EXPECT_EQ(size, 4u);
    size = 2;
    EXPECT_FALSE(key.ReadBinary(L"Time", buffer, &size)) << "too small a buffer";

    DWORD written = 0x55;
    ASSERT_TRUE(key.WriteDword(L"New", &written));
    DWORD type = 0, rawSize = 0;
    QueryRaw(L"New", type, rawSize);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(rawSize, 4u);
}

TEST_F(RegistryKeyTest, EnumValueNamesStopsAtANameLongerThan511) {
    const DWORD v = 1;
    CRegistryKey root(HKEY_CURRENT_USER);
    std::vector<std::wstring> names{L"untouched"};
    EXPECT_FALSE(root.EnumValueNames(m_path, names)) << "missing sub-key";
    EXPECT_EQ(names, std::vector<std::wstring>{L"untouched"});

    SetRaw(L"", REG_SZ, L"", 2);  // the default value has an empty name
    {
        UniqueHKey k;
        ASSERT_EQ(OpenRegKey(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS, k), ERROR_SUCCESS);
        RegDeleteValueW(k.Get(), L"");
    }
    EXPECT_TRUE(root.EnumValueNames(m_path, names)) << "a key without values";
    EXPECT_TRUE(names.empty());

    SetRaw(L"first", REG_DWORD, &v, 4);
    SetRaw(std::wstring(511, L'n'), REG_DWORD, &v, 4);
    EXPECT_TRUE(root.EnumValueNames(m_path, names));
    EXPECT_EQ(names.size(), 2u);

    // Named so that it comes last both in creation order and in name order.
    SetRaw(std::wstring(512, L'z'), REG_DWORD, &v, 4);
    EXPECT_FALSE(root.EnumValueNames(m_path, names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"first", std::wstring(511, L'n')}))
        << "the names before the long one are kept";

    // Beneath an opened key, with a relative sub-key.
    CRegistryKey parent(HKEY_CURRENT_USER);
    parent.SetAccess(kRead);
    ASSERT_TRUE(parent.Open(HKEY_CURRENT_USER, L"Software"));
    std::vector<std::wstring> again;
    EXPECT_FALSE(parent.EnumValueNames(m_path.substr(9), again));
    EXPECT_EQ(again.size(), 2u);
}
