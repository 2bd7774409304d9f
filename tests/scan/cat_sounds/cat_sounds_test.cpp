/*
 * Checks that CSounds::Scan reports sound events whose wave file is missing and leaves other
 * entries alone. The tests write event and scheme keys for an invented program under
 * HKEY_CURRENT_USER, bind a category, run the scan and compare the findings that name that
 * program, so the account's own sound settings do not disturb the result. The fixture's helpers
 * build the written entry and the expected row from the same path parts, which keeps the two in
 * step. Entries have to be written before the scan that is to see them.
 */
#include "scan/categories/CategorySounds.h"

#include "tests/scan/cat_common/CatTestSupport.h"

using namespace cattest;

namespace {

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CategoryEnvironment);

const std::wstring kApp = L"QpxZqSoundApp";
const std::wstring kAppPath = SoundAppsKeyPath + L"\\" + kApp;

class SoundsTest : public RegistryFixture {
protected:
    void Scheme(const std::wstring& eventName, const std::wstring& scheme, const std::wstring& text,
                const std::wstring& app = kApp) {
        const std::wstring appPath = SoundAppsKeyPath + L"\\" + app;
        SetText(HKEY_CURRENT_USER, appPath + L"\\" + eventName + L"\\" + scheme, L"", text, 0, REG_SZ, appPath);
    }
    // The key is built from kAppPath, so the row fits only entries written for the default
    // program; appLabel changes the wording, not the path.
    Row Expect(const std::wstring& eventName, const std::wstring& scheme, const std::wstring& text,
               const std::wstring& eventLabel, const std::wstring& appLabel, const std::wstring& schemeLabel) {
        return {kProblemTypeSound,
                L"HKEY_CURRENT_USER\\" + kAppPath + L"\\" + eventName + L"\\" + scheme,
                L"",
                text,
                0,
                {L"Event " + eventLabel + L" for the program " + appLabel, schemeLabel}};
    }
};

TEST_F(SoundsTest, ReportsMissingSoundsOfTheThreeSchemes) {
    const std::wstring present = MakeFile(TempFolder() + L"\\QpxZqSoundPresent.wav");
    Scheme(L"QpxZqEvA", L".Current", L"qpxzqgone.wav");
    Scheme(L"QpxZqEvA", L".Default", L"qpxzqgone.wav");
    Scheme(L"QpxZqEvA", L".None", kGone + L"\\none.wav");
    Scheme(L"QpxZqEvA", L".QpxZqUser", kGone + L"\\user.wav");
    Scheme(L"QpxZqEvP", L".Current", kGone + L"\\Microsoft Shared\\protected.wav");
    Scheme(L"EvB", L".Current", present);
    Scheme(L"EvB", L".Default", L"");
    // The file name alone has 264 characters, more than MAX_PATH, and the entry is expected to
    // give no finding.
    Scheme(L"EvB", L".None", kGone + L"\\" + std::wstring(260, L'l') + L".wav");
    SetRaw(HKEY_CURRENT_USER, kAppPath + L"\\EvC\\.Current", L"", REG_BINARY, TextBytes(kGone + L"\\bin.wav"), 0,
           kAppPath);
    // A path with a folder is tested as it stands (expanded), without the media folder.
    Scheme(L"EvC", L".Default", L"%SystemRoot%\\QpxZqNoMedia\\x.wav");
    SetText(HKEY_CURRENT_USER, kAppPath, L"", L"QpxZq Sound Program", 0, REG_SZ, kAppPath);
    SetText(HKEY_CURRENT_USER, SoundEventLabelsKeyPath + L"\\QpxZqEvA", L"", L"Event A Label");

    CSounds sounds;
    Bind(sounds);
    EXPECT_EQ(kScanFinished, sounds.Scan());
    const std::wstring program = L"QpxZq Sound Program";
    // Four of the ten entries are findings. Among those left out are the fourth scheme of
    // QpxZqEvA, the Microsoft Shared path, the existing file, the overlong path and the binary
    // value. EvC has no label key, so its name serves as the event label.
    ExpectFindings({Expect(L"QpxZqEvA", L".Current", L"qpxzqgone.wav", L"Event A Label", program, L"Current"),
                    Expect(L"QpxZqEvA", L".Default", L"qpxzqgone.wav", L"Event A Label", program, L"Windows Default"),
                    Expect(L"QpxZqEvA", L".None", kGone + L"\\none.wav", L"Event A Label", program, L"No Sounds"),
                    Expect(L"EvC", L".Default", L"%SystemRoot%\\QpxZqNoMedia\\x.wav", L"EvC", program,
                           L"Windows Default")},
                   RowsWith(sounds, kApp));
}

TEST_F(SoundsTest, BareNameFoundInTheMediaFolderIsPresent) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring media = std::wstring(windows) + L"\\media";
    const bool madeMedia = CreateDirectoryW(media.c_str(), nullptr) != FALSE;
    // The destructor deletes the wave file first because RemoveDirectoryW takes only an empty
    // folder, and it removes the folder only when this test created it.
    struct RemoveAtEnd {
        bool made;
        std::wstring folder;
        ~RemoveAtEnd() {
            DeleteFileW((folder + L"\\qpxzqinmedia.wav").c_str());
            if (made) RemoveDirectoryW(folder.c_str());
        }
    } removeMedia{madeMedia, media};
    MakeFile(media + L"\\qpxzqinmedia.wav");
    Scheme(L"EvM", L".Current", L"qpxzqinmedia.wav");
    CSounds sounds;
    Bind(sounds);
    EXPECT_EQ(kScanFinished, sounds.Scan());
    EXPECT_TRUE(RowsWith(sounds, kApp).empty());
    // Without label keys the names stand in for the labels.
    Scheme(L"EvN", L".Current", L"qpxzqnotinmedia.wav");
    CSounds again;
    Bind(again);
    EXPECT_EQ(kScanFinished, again.Scan());
    ExpectFindings({Expect(L"EvN", L".Current", L"qpxzqnotinmedia.wav", L"EvN", kApp, L"Current")},
                   RowsWith(again, kApp));
}

TEST_F(SoundsTest, StopBeforeOrDuringGivesTwo) {
    // Program names run from QpxZqSoundApp000 to QpxZqSoundApp149; each contains kApp, so RowsWith
    // matches the findings of all of them.
    for (int i = 0; i < 150; ++i)
        Scheme(L"Ev", L".Current", kGone + FormatString(L"\\s%03d.wav", i), kApp + FormatString(L"%03d", i));
    {
        CSounds sounds;
        Bind(sounds);
        SetEvent(m_stop);
        EXPECT_EQ(kScanStopped, sounds.Scan());
        EXPECT_TRUE(RowsWith(sounds, kApp).empty());
        ResetEvent(m_stop);
    }
    CSounds sounds;
    Bind(sounds);
    EXPECT_EQ(kScanStopped, ScanStoppingAfterFirstFinding(sounds, [&] { return sounds.Scan(); }));
    const size_t found = RowsWith(sounds, kApp).size();
    EXPECT_GE(sounds.GetProblemCount(), 1);
    // The lower bound counts findings of the whole category, since the one that triggers the stop
    // need not belong to these programs; fewer than 150 rows shows that the scan broke off.
    EXPECT_LT(found, 150u);
}

}  // namespace
