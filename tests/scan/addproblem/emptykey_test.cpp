// The empty-key rule: what counts as empty, the protected fragments, the identifier test
// under the classes root, the views' flags, recursion and the stop request.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/LanguageTable.h"
#include "framework/RegView.h"
#include "scan/ScanManager.h"
#include "tests/scan/enginesupport/ScanEngineTestSupport.h"

namespace {

using scantest::RegistryFixture;
using scantest::TestCategory;
using scantest::TestSystem;

// Two identifiers no machine registers.
const wchar_t kGuid[] = L"{51F0C0DE-0000-4000-8000-00000000AB01}";

// Each test gets a fresh fixture object, so m_cat starts without findings and then gathers them
// across every Check of that test. The counts and indexes in the tests therefore build on the
// calls before them. The skip setting is a global shared by the whole process, which is why it is
// saved and put back.
class EmptyKeyTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        scantest::UseScratchDataFolder();
        m_savedSkip = SetChkSkipEmptyKeys;
        SetChkSkipEmptyKeys = 0;
        // The event is manual-reset, so once a test sets it, it stays signalled for every later
        // check. The category receives the address of the member and not a copy of the handle, so
        // m_stop must hold its value until the last check is over.
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_cat.SetContext(&m_stop, nullptr);
    }
    void TearDown() override {
        SetChkSkipEmptyKeys = m_savedSkip;
        // The identifier keys are deleted whether or not the test created them, so a test that
        // fails halfway leaves no registration behind to satisfy the identifier rule in a later
        // run.
        for (const wchar_t* area : {L"CLSID\\", L"TypeLib\\", L"Interface\\"}) {
            for (REGSAM view : {kRegView64, kRegView32}) {
                DeleteRegTree(HKEY_CLASSES_ROOT, (std::wstring(area) + kGuid).c_str(), view);
            }
        }
        CloseHandle(m_stop);
        RegistryFixture::TearDown();
    }
    // A false result does not mean that a finding was made: the tests expect false for a reported
    // key and also for one that is skipped, protected or filled. True is expected for a missing
    // key and after a stop. A test must look at m_arrProblems to tell the cases apart.
    bool Check(const std::wstring& sub, bool b64BitView = true, bool recursive = false,
               const std::vector<std::wstring>& fragments = {}) {
        return m_cat.CheckEmptyKey(HKEY_CURRENT_USER, Path(sub), b64BitView, fragments, recursive);
    }
    std::vector<std::wstring> ReportedKeys() const {
        std::vector<std::wstring> keys;
        for (const auto& p : m_cat.m_arrProblems) keys.push_back(p->m_strKey);
        return keys;
    }
    void RegisterEverywhere(const wchar_t* area) {
        for (REGSAM view : {kRegView64, kRegView32}) {
            HKEY key = nullptr;
            // A failed ASSERT leaves only this helper, and the calling test goes on. Creating keys
            // under this root normally needs administrator rights.
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(area) + kGuid).c_str(), 0,
                                                     nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr));
            RegCloseKey(key);
        }
    }

    DWORD m_savedSkip = 1;
    HANDLE m_stop = nullptr;
    TestCategory m_cat;
};

TEST_F(EmptyKeyTest, ReportsAnEmptyKeyWithItsDetails) {
    ScopedScanSystemCalls system(TestSystem(true));
    CreateKey(L"Empty");
    EXPECT_FALSE(Check(L"Empty"));
    ASSERT_EQ(1u, m_cat.m_arrProblems.size());
    const CProblem& p = *m_cat.m_arrProblems[0];
    EXPECT_EQ(1, p.m_nEntryType);
    EXPECT_EQ(FullKey(L"Empty"), p.m_strKey);
    EXPECT_EQ(0, p.m_b32Bit);
    EXPECT_EQ(L"", p.m_strValueName);
    // The details hold the localised text first and the full key path second, and the comparison
    // is exact in order and number.
    EXPECT_EQ((std::vector<std::wstring>{GetLangString(L"IDS_EMPTY_KEY", kLangSection, L""), FullKey(L"Empty")}),
              p.m_arrDetails);

    // The 32-bit view's finding carries the 32-bit flag (the key is shared by both views).
    CreateKey(L"Empty32");
    EXPECT_FALSE(Check(L"Empty32", false));
    ASSERT_EQ(2u, m_cat.m_arrProblems.size());
    EXPECT_EQ(1, m_cat.m_arrProblems[1]->m_b32Bit);
}

TEST_F(EmptyKeyTest, SkippedBySettingStoppedOrMissing) {
    ScopedScanSystemCalls system(TestSystem(false));
    CreateKey(L"Empty");
    SetChkSkipEmptyKeys = 1;
    EXPECT_FALSE(Check(L"Empty"));
    // The setting goes back to 0 so that the two results below come from the missing key and the
    // stop event alone. The event is set last because nothing resets it.
    SetChkSkipEmptyKeys = 0;
    EXPECT_TRUE(Check(L"Missing"));
    SetEvent(m_stop);
    EXPECT_TRUE(Check(L"Empty"));
    EXPECT_TRUE(m_cat.m_arrProblems.empty());
}

TEST_F(EmptyKeyTest, WhatCountsAsEmpty) {
    ScopedScanSystemCalls system(TestSystem(false));
    SetString(L"OneNamed", L"name", L"x");  // one named value, no default text
    SetString(L"WithDefault", L"", L"text");
    SetString(L"Two", L"a", L"1");
    SetString(L"Two", L"b", L"2");
    CreateKey(L"Parent\\Child");
    for (const wchar_t* sub : {L"OneNamed", L"WithDefault", L"Two", L"Parent"}) Check(sub);
    EXPECT_TRUE(m_cat.m_arrProblems.empty());

    // Lenient and recursive: one value and no default text is empty; subkeys are walked.
    for (const wchar_t* sub : {L"OneNamed", L"WithDefault", L"Two", L"Parent"}) Check(sub, true, true);
    // OneNamed has one value and no default text, so it is reported. WithDefault has text and Two
    // has two values, so neither is. Parent is filled by its subkey, but the walk reaches Child,
    // which holds nothing. The order follows the loop.
    EXPECT_EQ((std::vector<std::wstring>{FullKey(L"OneNamed"), FullKey(L"Parent\\Child")}), ReportedKeys());
}

TEST_F(EmptyKeyTest, ProtectedFragmentsAndCallerExclusions) {
    ScopedScanSystemCalls system(TestSystem(false));
    CreateKey(L"Vendor\\shellex\\Empty");
    CreateKey(L"Microsoft\\Windows\\CurrentVersion\\Empty");
    CreateKey(L"Caller\\SkipMe\\Empty");
    EXPECT_FALSE(Check(L"Vendor\\shellex\\Empty"));
    EXPECT_FALSE(Check(L"Microsoft\\Windows\\CurrentVersion\\Empty"));
    // The fragment is in lower case while the key has capitals, so this also covers matching
    // without regard to case. The same key is reported below with another fragment, which shows
    // that the exclusion alone held it back.
    EXPECT_FALSE(Check(L"Caller\\SkipMe\\Empty", true, false, {L"skipme"}));
    EXPECT_TRUE(m_cat.m_arrProblems.empty());
    EXPECT_FALSE(Check(L"Caller\\SkipMe\\Empty", true, false, {L"other"}));
    EXPECT_EQ(1u, m_cat.m_arrProblems.size());
}

TEST_F(EmptyKeyTest, KeyNamedAfterAnIdentifierNeedsAllThreeRegistrations) {
    ScopedScanSystemCalls system(TestSystem(false));
    const std::wstring sub = std::wstring(L"Foo\\") + kGuid;
    CreateKey(sub);
    EXPECT_FALSE(Check(sub));
    RegisterEverywhere(L"CLSID\\");
    RegisterEverywhere(L"TypeLib\\");
    // Two of the three registrations are not enough. Only after Interface is added does the same
    // key appear, and exactly once, because the earlier calls added nothing.
    EXPECT_FALSE(Check(sub));
    EXPECT_TRUE(m_cat.m_arrProblems.empty());
    RegisterEverywhere(L"Interface\\");
    EXPECT_FALSE(Check(sub));
    EXPECT_EQ((std::vector<std::wstring>{FullKey(sub)}), ReportedKeys());
}

}  // namespace

namespace {

// The listings pass over a subkey name of 255 characters and a value name past 1023; the key
// still holds them, so it is not empty, whichever rule is asked.
TEST_F(EmptyKeyTest, NamesTheListingsPassOverStillFillTheKey) {
    ScopedScanSystemCalls system(TestSystem(false));
    CreateKey(L"LongChild\\" + std::wstring(255, L'c'));
    // LongValue has the same shape as OneNamed above, one named value and no default text, which
    // the recursive rule reports. Here the length of the name alone makes the expected result
    // differ.
    SetString(L"LongValue", std::wstring(1100, L'v'), L"x");
    for (bool recursive : {false, true}) {
        for (const wchar_t* sub : {L"LongChild", L"LongValue"}) EXPECT_FALSE(Check(sub, true, recursive)) << sub;
    }
    EXPECT_EQ(std::vector<std::wstring>{}, ReportedKeys());
}

}  // namespace
