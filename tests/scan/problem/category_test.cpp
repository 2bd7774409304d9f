// The category base: context and stop request, sorting, path texts, registry listings and
// string readers in both views, and the every-27th progress text.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/App.h"
#include "framework/Handle.h"
#include "framework/RegView.h"
#include "scan/Category.h"
#include "scan/ScanMessages.h"
#include "tests/scan/enginesupport/ScanEngineTestSupport.h"

namespace {

using scantest::RegistryFixture;
using scantest::TestCategory;

// Fields not given here keep the record's defaults, among them m_bChecked = 1, which the count of
// checked records relies on. The caller owns the record until it moves it into AppendProblem.
std::unique_ptr<CProblem> MakeProblem(std::vector<std::wstring> details, const std::wstring& key = std::wstring()) {
    auto p = std::make_unique<CProblem>();
    p->m_arrDetails = std::move(details);
    p->m_strKey = key;
    return p;
}

// The category keeps the address of the handle variable, not the handle, so h must stay alive and
// in place while IsStopped is called.
TEST(CategoryBase, StopRequestAndContext) {
    TestCategory c;
    EXPECT_FALSE(c.IsStopped());  // before SetContext
    // Manual reset (TRUE): a wait does not clear the event, so a stop request stays visible to
    // every later check, as the last IsStopped here expects.
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE h = event.Get();
    BackupHolder* holder = reinterpret_cast<BackupHolder*>(&h);  // any address will do
    c.SetContext(&h, holder);
    EXPECT_FALSE(c.IsStopped());
    SetEvent(h);
    EXPECT_TRUE(c.IsStopped());
    c.SetContext(nullptr, nullptr);  // null arguments change nothing
    EXPECT_EQ(&h, c.m_pStopEvent);
    EXPECT_EQ(holder, c.m_pBackupHolder);
    EXPECT_TRUE(c.IsStopped());
    EXPECT_FALSE(c.m_strSystemFolder.empty());
    EXPECT_EQ(L'\\', c.m_strSystemFolder.back());
}

TEST(CategoryBase, CountsAndLookups) {
    TestCategory c;
    auto a = MakeProblem({L"x"}, L"HKEY_CURRENT_USER\\A");
    a->m_nEntryType = 5;
    auto b = MakeProblem({L"y"}, L"HKEY_CURRENT_USER\\B");
    // One of the two records is unchecked, so the list holds 2 and counts 1 as checked.
    b->m_bChecked = 0;
    c.AppendProblem(std::move(a));
    c.AppendProblem(std::move(b));
    EXPECT_EQ(2, c.GetProblemCount());
    EXPECT_EQ(1, c.CountChecked());
    EXPECT_TRUE(c.HasProblem(L"HKEY_CURRENT_USER\\A", 5));
    EXPECT_FALSE(c.HasProblem(L"hkey_current_user\\a", 5));  // case counts
    EXPECT_FALSE(c.HasProblem(L"HKEY_CURRENT_USER\\A", 6));
    // Taking a record hands its ownership to the caller and closes the gap: the second record
    // moves to index 0, and index 5 answers null.
    auto taken = c.TakeProblem(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(L"HKEY_CURRENT_USER\\A", taken->m_strKey);
    EXPECT_EQ(1, c.GetProblemCount());
    EXPECT_FALSE(c.TakeProblem(5));
    // With one record left, -1 and 1 are the nearest indexes outside the list. The record already
    // has "y" as detail 0, so the accepted text becomes detail 1.
    c.AddDetail(-1, L"ignored");
    c.AddDetail(1, L"ignored");
    c.AddDetail(0, L"second");
    EXPECT_EQ(L"second", c.m_arrProblems[0]->GetDetail(1));
    c.ClearProblems();
    EXPECT_EQ(0, c.GetProblemCount());
}

TEST(CategoryBase, SortsByFirstDetailIgnoringCase) {
    TestCategory c;
    c.AppendProblem(MakeProblem({L"b"}));
    c.AppendProblem(MakeProblem({L"A"}));
    // A record without details sorts as an empty text, because GetDetail answers an empty string
    // for an index that is not there; it therefore comes first.
    c.AppendProblem(MakeProblem({}));
    c.SortProblems();
    ASSERT_EQ(3u, c.m_arrProblems.size());
    EXPECT_EQ(L"", c.m_arrProblems[0]->GetDetail(0));
    EXPECT_EQ(L"A", c.m_arrProblems[1]->GetDetail(0));
    EXPECT_EQ(L"b", c.m_arrProblems[2]->GetDetail(0));

    // A larger list with repeats ends in order and keeps every record.
    TestCategory big;
    // 7919 % 26 is 15, which shares no factor with 26, so the letters run a, p, e, ... through the
    // whole alphabet before repeating. 500 records give each letter 19 or 20 times, unsorted and
    // full of equal keys.
    for (int i = 0; i < 500; ++i) big.AppendProblem(MakeProblem({std::wstring(1, L'a' + (i * 7919) % 26) + (i % 2 ? L"X" : L"x")}));
    big.SortProblems();
    ASSERT_EQ(500u, big.m_arrProblems.size());
    for (size_t i = 1; i < big.m_arrProblems.size(); ++i) {
        EXPECT_LE(_wcsicmp(big.m_arrProblems[i - 1]->GetDetail(0).c_str(), big.m_arrProblems[i]->GetDetail(0).c_str()), 0);
    }
}

TEST(CategoryBase, PathParts) {
    EXPECT_EQ(L"C", CCategory::GetLastPathPart(L"A\\B\\C"));
    // Without a backslash the whole text is the last part and the parent is empty.
    EXPECT_EQ(L"ABC", CCategory::GetLastPathPart(L"ABC"));
    EXPECT_EQ(L"A\\B", CCategory::GetParentPath(L"A\\B\\C"));
    EXPECT_EQ(L"", CCategory::GetParentPath(L"ABC"));
    EXPECT_EQ(L"", CCategory::GetShortcutTarget(L"C:\\QpxNoSuchFolder\\none.lnk"));
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the registry tests need a suite name
// other than CategoryBase.
class CategoryRegistry : public RegistryFixture {};

// On 64-bit Windows the match is by prefix: "Wow6432NodeX" goes as well, while "MyWow6432Node"
// stays because the text is not at its start.
TEST_F(CategoryRegistry, SubKeysLeaveOutTheRedirectedViewUnderWow64) {
    for (const wchar_t* name : {L"Wow6432Node", L"Wow6432NodeX", L"MyWow6432Node", L"Plain"}) CreateKey(name);
    CreateKey(std::wstring(254, L'k'));
    CreateKey(std::wstring(255, L'l'));  // does not fit the offered 255 characters with its terminator
    UniqueHKey key;
    ASSERT_EQ(ERROR_SUCCESS, OpenRegKey(HKEY_CURRENT_USER, Path().c_str(), KEY_READ, key));
    // The stale entry shows that the listing replaces the vector's content instead of adding to
    // it.
    std::vector<std::wstring> names{L"stale"};
    EXPECT_TRUE(CCategory::ListSubKeys(key.Get(), names));
    std::vector<std::wstring> expected{std::wstring(254, L'k'), L"MyWow6432Node", L"Plain"};
    if (!IsWindows64()) expected.insert(expected.end(), {L"Wow6432Node", L"Wow6432NodeX"});
    // The registry promises no order of enumeration, so both lists are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);

    UniqueHKey empty;
    CreateKey(L"Plain\\Inner");
    ASSERT_EQ(ERROR_SUCCESS, OpenRegKey(HKEY_CURRENT_USER, Path(L"Plain\\Inner").c_str(), KEY_READ, empty));
    // False means that no subkey was listed; names still holds the earlier result and must come
    // back empty.
    EXPECT_FALSE(CCategory::ListSubKeys(empty.Get(), names));
    EXPECT_TRUE(names.empty());
}

TEST_F(CategoryRegistry, ValueNamesWithAndWithoutTheDefault) {
    SetString(L"", L"", L"default first");
    SetString(L"", L"one", L"1");
    SetString(L"", L"two", L"2");
    UniqueHKey key;
    ASSERT_EQ(ERROR_SUCCESS, OpenRegKey(HKEY_CURRENT_USER, Path().c_str(), KEY_READ, key));
    std::vector<std::wstring> names;
    EXPECT_EQ(3, CCategory::ListValueNames(key.Get(), names));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), std::wstring()));
    // The default value is left out only where the enumeration puts it first.
    const bool defaultFirst = names[0].empty();
    std::vector<std::wstring> named;
    // For example, the order "", "one", "two" gives 2 names, but "one", "", "two" gives all 3.
    EXPECT_EQ(defaultFirst ? 2 : 3, CCategory::ListValueNamesNoDefault(key.Get(), named));
    EXPECT_NE(named.end(), std::find(named.begin(), named.end(), L"one"));

    CreateKey(L"NoValues");
    UniqueHKey none;
    ASSERT_EQ(ERROR_SUCCESS, OpenRegKey(HKEY_CURRENT_USER, Path(L"NoValues").c_str(), KEY_READ, none));
    EXPECT_EQ(0, CCategory::ListValueNames(none.Get(), names));
    EXPECT_TRUE(names.empty());
}

// The result of the 64 and 32 readers tells whether the key could be opened, not whether a text
// was found: a number or a missing value still answers true, with an empty text. Blanks around the
// text are trimmed.
TEST_F(CategoryRegistry, StringReaders) {
    SetString(L"", L"path", L"  C:\\x.exe  ");
    SetDword(L"", L"number", 7);
    std::wstring out = L"old";
    EXPECT_TRUE(CCategory::ReadStringValue64(HKEY_CURRENT_USER, Path(), L"path", out));
    EXPECT_EQ(L"C:\\x.exe", out);
    EXPECT_TRUE(CCategory::ReadStringValue32(HKEY_CURRENT_USER, Path(), L"path", out));
    EXPECT_EQ(L"C:\\x.exe", out);
    EXPECT_TRUE(CCategory::ReadStringValue64(HKEY_CURRENT_USER, Path(), L"number", out));
    EXPECT_EQ(L"", out);
    EXPECT_TRUE(CCategory::ReadStringValue64(HKEY_CURRENT_USER, Path(), L"missing", out));
    EXPECT_EQ(L"", out);
    // The calls before left out empty, so it is filled again to show that a failed open clears it
    // too.
    out = L"old";
    EXPECT_FALSE(CCategory::ReadStringValue64(HKEY_CURRENT_USER, Path(L"NoSuchKey"), L"path", out));
    EXPECT_EQ(L"", out);
    // The single pass of 32-bit Windows reads nothing on 64-bit Windows.
    out = L"untouched";
    if (IsWindows64()) {
        // True here does not mean that anything was read: the key does not exist and out keeps its
        // old content.
        EXPECT_TRUE(CCategory::ReadStringValue(HKEY_CURRENT_USER, Path(L"NoSuchKey"), L"path", out));
        EXPECT_EQ(L"untouched", out);
    } else {
        EXPECT_FALSE(CCategory::ReadStringValue(HKEY_CURRENT_USER, Path(L"NoSuchKey"), L"path", out));
        EXPECT_TRUE(CCategory::ReadStringValue(HKEY_CURRENT_USER, Path(), L"path", out));
        EXPECT_EQ(L"C:\\x.exe", out);
    }
}

// Counts the progress messages a window of this thread received.
int CountProgressMessages(HWND wnd) {
    int n = 0;
    MSG msg;
    // Equal lower and upper limits take this one message and leave others queued. Posted messages
    // wait in the queue of the thread that created the window, so the count must run on that
    // thread.
    while (PeekMessageW(&msg, wnd, WM_SCAN_PROGRESS_TEXT, WM_SCAN_PROGRESS_TEXT, PM_REMOVE)) {
        // The message carries the address of the shared text, not a copy, so a receiver sees
        // whatever text is current when it reads.
        EXPECT_EQ(reinterpret_cast<WPARAM>(&ScanProgressText), msg.wParam);
        ++n;
    }
    return n;
}

TEST(CategoryBase, OnlyEveryTwentySeventhProgressTextIsPosted) {
    HWND wnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, wnd);
    ScanProgressWindow = wnd;
    TestCategory a, b;
    // Line up with the program run's count first.
    while (ScanProgressCount.load() % 27 != 0) a.SetProgressText(L"align", false);
    // Aligning may have posted a message itself; it is removed so that the count below starts from
    // zero.
    CountProgressMessages(wnd);
    // 81 calls are three full rounds of 27. They alternate between two categories, 41 and 40
    // calls, so separate counters would post only once each; three messages prove one shared
    // count.
    for (int i = 1; i <= 81; ++i) (i % 2 ? a : b).SetProgressText(L"Key " + std::to_wstring(i), i == 54);
    EXPECT_EQ(3, CountProgressMessages(wnd));
    {
        // Scan workers write the same text, so it is read under its lock. The last text is stored
        // although it was given in mixed case, and comes back in capitals.
        ScopedLock lock(ScanProgressLock);
        EXPECT_EQ(L"KEY 81", ScanProgressText);
    }
    // The global handle is cleared before the window goes, so that progress texts of later tests
    // are not posted to a destroyed window.
    ScanProgressWindow = nullptr;
    DestroyWindow(wnd);
}

}  // namespace
