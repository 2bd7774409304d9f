/*
 * Drives the settings functions against the registry that coretest::ScratchEnvironment provides
 * and compares global settings variables with stored values in both directions. The variables
 * belong to the whole process, so the fixture puts them back to known values around each test.
 * Tests plant values with WriteRaw or the save functions, call the code under test, then look at
 * the globals through Snapshot or at the stored data through ReadRaw. The scan time, profile
 * integers and start flags have their own readers, which work without LoadSettings.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/App.h"
#include "core/AppSettings.h"
#include "tests/core/coresupport/CoreTestEnv.h"

namespace {

// Opens instead of creating, so asking leaves the registry as it was. A key that denies read
// access also gives false.
bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Gives the same bytes both as a text and as a number; the caller picks by the returned type. On
// failure text and dword keep their old values.
bool ReadRaw(const std::wstring& path, const wchar_t* name, DWORD& type, std::wstring& text, DWORD& dword) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    BYTE data[1024] = {};
    // The two bytes held back stay zero from the initialiser and end the text even if the stored
    // string has no terminator. A value above 1022 bytes makes the query fail.
    DWORD size = sizeof(data) - 2;
    LONG rc = RegQueryValueExW(k, name, nullptr, &type, data, &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return false;
    text = reinterpret_cast<const wchar_t*>(data);
    // Less than four bytes cannot fill a DWORD and give 0.
    dword = size >= 4 ? *reinterpret_cast<DWORD*>(data) : 0;
    return true;
}

// Has to return void because ASSERT_TRUE leaves by a plain return. That return ends this helper,
// not the calling test.
void WriteRaw(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_TRUE(coretest::SetRegValue(HKEY_CURRENT_USER, path, name, type, data, size));
}

// Every value of the settings table, as a text, to compare whole states at once.
std::wstring Snapshot() {
    // Separators keep neighbours apart: 1 and 23 give "1,23,", while 12 and 3 give "12,3,". A new
    // settings variable must be added here, or the save and load test will not notice it.
    std::wstring s;
    for (DWORD v : {StartWhenWinBoots, SetEnableSound, GoToSystemTrayOnClose, SetChkDontShowRedTrayPopup,
                    SetChkREmovableMedia, SetChkSkipEmptyKeys, ImprovementProgram, ConfirmBkUps, StartScan,
                    StartMinimized, AutoRepair, RegErrFoundTillDate, RegErrsFixedTillDate, RegErrsFixedLast,
                    NumTimesQPXRunned})
        s += std::to_wstring(v) + L",";
    for (const std::wstring* t : {&StrLastScan, &StrLastScanResults, &StrLastOptimizeTime, &StrLatestRegDefrag,
                                  &StrLatestRestorePoint, &StrLastStartupOpt, &ScheduledTime})
        s += L"[" + *t + L"]";
    return s;
}

// Needed besides SetDefaultSettings, which leaves the last scan text alone. StrLastScanResults
// starts as "0" and not empty, the value the empty registry test expects to survive a load.
void ClearTexts() {
    StrLastScan.clear();
    StrLastScanResults = L"0";
    StrLastOptimizeTime.clear();
    StrLatestRegDefrag.clear();
    StrLatestRestorePoint.clear();
    StrLastStartupOpt.clear();
    ScheduledTime.clear();
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ClearTexts();
        SetDefaultSettings();
        // SetDefaultSettings does not touch this variable, so without this line a 0 set by an
        // earlier test would carry over.
        ImprovementProgram = 1;
    }
    void TearDown() override {
        ClearTexts();
        SetDefaultSettings();
    }
    // As a member it exists before SetUp runs and outlives TearDown, and each test gets its own.
    coretest::ScratchEnvironment env;
};

// The snapshot is taken before the load, so equality afterwards means that missing values changed
// nothing. The numbers checked below also pin some of the defaults themselves.
TEST_F(Settings, EmptyRegistryKeepsDefaultsAndCreatesProductKey) {
    const std::wstring defaults = Snapshot();
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, GetProductKeyPath()));
    LoadSettings();
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, GetProductKeyPath()));
    EXPECT_EQ(Snapshot(), defaults);
    EXPECT_EQ(StrLastScanResults, L"0");
    EXPECT_EQ(StartWhenWinBoots, 1u);
    EXPECT_EQ(SetChkREmovableMedia, 1u);
    EXPECT_EQ(SetChkSkipEmptyKeys, 1u);
    EXPECT_EQ(GoToSystemTrayOnClose, 0u);
}

// SetChkSkipEmptyKeys is changed as well, to show that the reset really ran while the other two
// kept their values.
TEST_F(Settings, DefaultsLeaveImprovementProgramAndTexts) {
    ImprovementProgram = 0;
    StrLastScan = L"Mon. January 05, 2026. 10:00 AM";
    SetChkSkipEmptyKeys = 0;
    SetDefaultSettings();
    EXPECT_EQ(ImprovementProgram, 0u);
    EXPECT_EQ(StrLastScan, L"Mon. January 05, 2026. 10:00 AM");
    EXPECT_EQ(SetChkSkipEmptyKeys, 1u);
}

// The text L"0" takes four bytes with its terminator, exactly the size of a DWORD, so a loader
// that checked the size and not the type would accept it.
TEST_F(Settings, ValueOfWrongTypeIsIgnored) {
    const wchar_t text[] = L"0";
    WriteRaw(GetProductKeyPath(), L"StartWhenWinBoots", REG_SZ, text, sizeof(text));
    DWORD big[2] = {0, 0};
    WriteRaw(GetProductKeyPath(), L"SetEnableSound", REG_BINARY, big, sizeof(big));
    DWORD num = 5;
    WriteRaw(GetProductKeyPath(), L"StrLastScan", REG_DWORD, &num, sizeof(num));
    WriteRaw(GetProductKeyPath(), L"AutoRepair", REG_DWORD, &num, sizeof(num));
    LoadSettings();
    EXPECT_EQ(StartWhenWinBoots, 1u);
    EXPECT_EQ(SetEnableSound, 1u);
    EXPECT_EQ(StrLastScan, L"");
    EXPECT_EQ(AutoRepair, 5u);  // the right type next to them is taken
}

// The values differ from what SetUp leaves, and the counters differ from one another, so a value
// that is skipped or stored under another's name shows in the snapshot.
TEST_F(Settings, SaveThenLoadRestoresEveryValue) {
    StartWhenWinBoots = 0;
    SetEnableSound = 0;
    GoToSystemTrayOnClose = 1;
    SetChkDontShowRedTrayPopup = 1;
    SetChkREmovableMedia = 0;
    SetChkSkipEmptyKeys = 0;
    ImprovementProgram = 0;
    ConfirmBkUps = 0;
    StartScan = 1;
    StartMinimized = 1;
    AutoRepair = 1;
    RegErrFoundTillDate = 1234;
    RegErrsFixedTillDate = 567;
    RegErrsFixedLast = 89;
    NumTimesQPXRunned = 42;
    StrLastScan = L"Tue. March 03, 2026. 09:15 PM";
    StrLastScanResults = L"31";
    StrLastOptimizeTime = L"Wed. March 04, 2026. 08:00 AM";
    StrLatestRegDefrag = L"Thu. March 05, 2026. 07:00 AM";
    StrLatestRestorePoint = L"03/06/2026";
    StrLastStartupOpt = L"startup \u00E9t\u00E9";
    ScheduledTime = L"Every day at 10:30 AM";
    const std::wstring saved = Snapshot();
    SaveSettings();

    // Wipes the variables so that the load has to bring the values back; the assertion below
    // proves the wipe changed something.
    ClearTexts();
    SetDefaultSettings();
    ImprovementProgram = 1;
    ASSERT_NE(Snapshot(), saved);
    LoadSettings();
    EXPECT_EQ(Snapshot(), saved);
}

// One call stores the count as text under the product key and as a number under the parent key.
// Both forms have to stay in step.
TEST_F(Settings, LastScanResultsGoUnderBothKeys) {
    SaveLastScanResults(17);
    DWORD type = 0, dword = 0;
    std::wstring text;
    ASSERT_TRUE(ReadRaw(GetProductKeyPath(), L"StrLastScanResults", type, text, dword));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text, L"17");
    ASSERT_TRUE(ReadRaw(GetProductParentKeyPath(), L"ErrorCount", type, text, dword));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dword, 17u);
    EXPECT_EQ(ReadLastScanResults(), 17);

    LoadSettings();
    EXPECT_EQ(StrLastScanResults, L"17");
}

// The stored text is read as a signed number: "-3" stays -3, while an empty or non-numeric text
// gives 0.
TEST_F(Settings, LastScanResultsReaderTable) {
    EXPECT_EQ(ReadLastScanResults(), 0);  // no key
    struct Case {
        const wchar_t* stored;
        int expected;
    } cases[] = {{L"", 0}, {L"0", 0}, {L"250", 250}, {L"abc", 0}, {L"-3", -3}};
    for (const auto& c : cases) {
        std::wstring v = c.stored;
        // The size is in bytes and includes the terminator: "250" gives (3 + 1) * 2 = 8.
        WriteRaw(GetProductKeyPath(), L"StrLastScanResults", REG_SZ, v.c_str(),
                 static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(ReadLastScanResults(), c.expected) << c.stored;
    }
}

// SYSTEMTIME fields cannot be added to directly, so the time goes through FILETIME, which counts
// units of 100 ns: one second is 10,000,000 of them. Both conversions ignore the time zone, so the
// result is still local time. The 64-bit union carries between the two halves, and a negative
// shift works through unsigned wraparound.
SYSTEMTIME LocalTimeShiftedBy(LONGLONG seconds) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    u.QuadPart += seconds * 10000000LL;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    SYSTEMTIME out;
    FileTimeToSystemTime(&ft, &out);
    return out;
}

TEST_F(Settings, DaysSinceLastScan) {
    EXPECT_EQ(GetDaysSinceLastScan(), -1);  // never scanned

    SYSTEMTIME now = LocalTimeShiftedBy(0);
    ASSERT_TRUE(SaveCurrentScanTime(&now));
    EXPECT_EQ(GetDaysSinceLastScan(), 0);
    SYSTEMTIME back{};
    ASSERT_TRUE(ReadCurrentScanTime(back));
    // Compares the whole structure, so weekday and milliseconds must survive too.
    EXPECT_EQ(memcmp(&back, &now, sizeof(now)), 0);

    // The extra minute keeps the age clear of the day boundary: 86460 seconds hold one whole day.
    SYSTEMTIME dayAgo = LocalTimeShiftedBy(-86400 - 60);
    SaveCurrentScanTime(&dayAgo);
    EXPECT_EQ(GetDaysSinceLastScan(), 1);

    SYSTEMTIME tenDaysAgo = LocalTimeShiftedBy(-10 * 86400 - 60);
    SaveCurrentScanTime(&tenDaysAgo);
    EXPECT_EQ(GetDaysSinceLastScan(), 10);

    // A stored time of zeros is no valid date and counts like no scan at all.
    BYTE zeros[16] = {};
    WriteRaw(GetProductKeyPath(), L"CurrentScanTime", REG_BINARY, zeros, sizeof(zeros));
    EXPECT_EQ(GetDaysSinceLastScan(), -1);

    // A value of the wrong type still counts as present, with a zeroed time.
    DWORD d = 1;
    WriteRaw(GetProductKeyPath(), L"CurrentScanTime", REG_DWORD, &d, sizeof(d));
    SYSTEMTIME st;
    // The filler shows that the zero year below was written by the reader and was not there
    // before.
    memset(&st, 0x5A, sizeof(st));
    EXPECT_TRUE(ReadCurrentScanTime(st));
    EXPECT_EQ(st.wYear, 0);
    EXPECT_EQ(GetDaysSinceLastScan(), -1);
}

// Reading must leave no trace: neither the section nor the product key may appear before the first
// write.
TEST_F(Settings, ProfileIntReadsWithoutCreating) {
    CKUVApp& app = GetApp();
    const std::wstring section = GetProductSubKeyPath(L"Settings");
    EXPECT_EQ(app.GetProfileInt(L"Settings", L"SelectedCategories", 0x3fff), 0x3fffu);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, section));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, GetProductKeyPath()));

    EXPECT_TRUE(app.WriteProfileInt(L"Settings", L"SelectedCategories", 0x1234));
    DWORD type = 0, dword = 0;
    std::wstring text;
    ASSERT_TRUE(ReadRaw(section, L"SelectedCategories", type, text, dword));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dword, 0x1234u);
    EXPECT_EQ(app.GetProfileInt(L"Settings", L"SelectedCategories", 0x3fff), 0x1234u);

    // A value that is not a DWORD gives the default.
    const wchar_t t[] = L"7";
    WriteRaw(section, L"SelectedCategories", REG_SZ, t, sizeof(t));
    EXPECT_EQ(app.GetProfileInt(L"Settings", L"SelectedCategories", 0x3fff), 0x3fffu);

    // An empty section is the product key itself.
    EXPECT_TRUE(app.WriteProfileInt(L"", L"Top", 9));
    EXPECT_EQ(app.GetProfileInt(L"", L"Top", 0), 9u);
}

TEST_F(Settings, StartFlags) {
    EXPECT_FALSE(ReadStartAutoTutorial());
    EXPECT_FALSE(ReadStartAutoScanPMUI());
    DWORD one = 1;
    WriteRaw(GetProductKeyPath(), L"StartAutoTutorial", REG_DWORD, &one, sizeof(one));
    WriteRaw(GetProductKeyPath(), L"StartAutoScanPMUI", REG_DWORD, &one, sizeof(one));
    EXPECT_TRUE(ReadStartAutoTutorial());
    EXPECT_TRUE(ReadStartAutoScanPMUI());

    EXPECT_FALSE(ResetStartAutoScanPMUI());  // false even though the write worked
    // Starts at 7 so that the 0 checked below has to come from the registry.
    DWORD type = 0, dword = 7;
    std::wstring text;
    ASSERT_TRUE(ReadRaw(GetProductKeyPath(), L"StartAutoScanPMUI", type, text, dword));
    EXPECT_EQ(dword, 0u);
    EXPECT_FALSE(ReadStartAutoScanPMUI());
}

}  // namespace
