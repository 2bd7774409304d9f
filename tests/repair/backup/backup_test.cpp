// Backup sessions: a clean run's changes through the three factories, the archive and
// record file its end leaves, the undo that brings the registry back, and the refusal of
// record files that the program did not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <aclapi.h>

#include "core/LanguageTable.h"
#include "core/SysHelpers.h"
#include "framework/File.h"
#include "repair/Backup.h"
#include "scan/ScanManager.h"
#include "tests/repair/support/RepairTestSupport.h"

using namespace repair_test;

namespace {

// Filled by RecordMessage, a free function with no fixture object to write to. SetUp clears it
// once per test, so a test with several stages clears it itself between them.
std::vector<std::wstring> g_messages;
void RecordMessage(const std::wstring& text) { g_messages.push_back(text.empty() ? L"<message>" : text); }

int g_imports = 0;
// Stands for a registry editor that did not finish the import; the counter shows that the undo got
// as far as calling it.
bool FailingImport(const std::wstring&, bool) {
    ++g_imports;
    return false;
}

// Message boxes recorded instead of shown; the real editor imports.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        g_imports = 0;
        // The previous calls are kept for TearDown. Without that the recorder would stay installed
        // for the tests that run afterwards, including those outside this fixture.
        m_previous = SetRepairSystemCalls({nullptr, &RecordMessage});
    }
    void TearDown() override { SetRepairSystemCalls(m_previous); }

    RepairSystemCalls m_previous{};
};

// ---- Hand-built record bytes ----
struct Bytes {
    std::vector<uint8_t> b;
    // Appends the value in little-endian order. It is made unsigned before the shift, so negative
    // numbers and the high bit come out as plain bytes: 0x8000000A becomes 0A 00 00 80.
    Bytes& Int(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& Int64(int64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& Str(const std::wstring& s) {  // counted string, marked UTF-16, short length form
        b.push_back(0xFF);
        b.push_back(0xFE);
        b.push_back(0xFF);
        // One byte holds the length, so this form suits strings of up to 254 characters; 0xFF here
        // announces a longer length field. "waste" takes 14 bytes: three of mark, one of length
        // and ten of text.
        b.push_back(static_cast<uint8_t>(s.size()));
        for (wchar_t c : s) {
            b.push_back(static_cast<uint8_t>(c & 0xFF));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        return *this;
    }
    // Writes the start of a record file: the description, four 32-bit words and the 64-bit time.
    // With the description "x" that is 6 + 16 + 8 = 30 bytes. The session test computes the place
    // of the time from this same layout, so the two have to change together.
    Bytes& Header(const std::wstring& description, int32_t count, int32_t exports, int64_t time) {
        return Str(description).Int(count).Int(0).Int(exports).Int(static_cast<int32_t>(0x8000000A)).Int64(time);
    }
    // Appends one record of kind 6, which names an exported file in the archive. The entry name is
    // the second string, found at strings[1] after loading, and the last word is 1 for the 64-bit
    // view and 0 for the 32-bit one.
    Bytes& ExportedRecord(const std::wstring& entry, bool view64) {
        return Int(6).Int(2).Str(L"waste").Str(entry).Int(1).Int(1).Int(0).Int(0).Int(view64 ? 1 : 0);
    }
};

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    // The + 1 keeps the closing backslash, so callers can append a file name directly.
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::vector<std::wstring> ArchiveEntries(const std::wstring& path) {
    std::vector<std::wstring> names;
    ZipReader zip;
    // An archive that cannot be opened gives the same empty list as one without entries, so a test
    // that expects no entries accepts either outcome.
    if (!zip.Open(path)) return names;
    for (int i = 0; i < zip.GetEntryCount(); ++i) {
        std::wstring name;
        if (zip.GetEntryName(i, name)) names.push_back(name);
    }
    return names;
}

// Lists the plain files of a folder whose path must end in a backslash. The names are sorted
// because FindNextFile promises no order and the callers compare against a fixed list. A missing
// folder gives an empty list.
std::vector<std::wstring> FolderFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// Points the session at a record file and reads it. The path has to be set first, as Serialize
// takes the file name from the session; the result is false when the file is refused.
bool LoadRecord(CBackup& session, const std::wstring& path) {
    session.m_strRecordPath = path;
    return session.Serialize(false);
}

}  // namespace

// The position in the two arrays is the index under test, so the name lookup and the handle lookup
// must agree on one order. Names match exactly: other case, the short form and a trailing blank
// all give -1.
TEST(BackupRoots, NamesAndIndexes) {
    const wchar_t* names[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                              L"HKEY_CURRENT_CONFIG"};
    const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(i, RootNameToIndex(names[i]));
        EXPECT_EQ(roots[i], RootIndexToHkey(i));
    }
    for (const wchar_t* other : {L"hkey_local_machine", L"HKLM", L"", L"HKEY_LOCAL_MACHINE ", L"HKEY_PERFORMANCE_DATA"})
        EXPECT_EQ(-1, RootNameToIndex(other));
    EXPECT_EQ(nullptr, RootIndexToHkey(-1));
    EXPECT_EQ(nullptr, RootIndexToHkey(5));
}

// Checks how the next free number is picked from the files already in the backup folder. The
// number comes from the .rmx records and not from the .rxb archives, and a name counts with its
// leading digits: 12abc34.rmx counts as 12, which makes 13 the next.
TEST_F(BackupTest, NextBaseNameTable) {
    struct Case {
        const char* label;
        std::vector<std::wstring> files;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"empty folder", {}, L"00000001"},
        {"highest record plus one", {L"00000007.rmx", L"00000012.rmx", L"00000009.rxb"}, L"00000013"},
        {"archives alone do not count", {L"00000020.rxb"}, L"00000001"},
        {"no leading number counts as 0", {L"backup.rmx"}, L"00000001"},
        {"rmx earlier in the name is not counted", {L"00000030rmx.rmx", L"00000002.rmx"}, L"00000003"},
        {"the extension in any case", {L"00000004.RMX"}, L"00000005"},
        {"leading digits only", {L"12abc34.rmx"}, L"00000013"},
    };
    for (const auto& c : cases) {
        // Each case gets a folder of its own, set up before the session is constructed because the
        // session has its folder from the start. Files left by one case would otherwise raise the
        // number expected in the next.
        ScratchEnvironment env(L"basename");
        CBackup session;
        for (const auto& f : c.files) ASSERT_TRUE(WriteWholeFile(session.m_strFolder + f, "x", 1)) << c.label;
        ::CreateDirectoryW((session.m_strFolder + L"00000099.rmx").c_str(), nullptr);  // a folder never counts
        // The result is the full path without an extension, so one base name serves both the
        // archive and the record.
        EXPECT_EQ(WideToUtf8(session.m_strFolder + c.expected), WideToUtf8(session.GetNextBaseName())) << c.label;
    }
}

// A change without an open session must fail before it touches the registry, whether the holder
// has no session or there is no holder at all. The key that survives all four calls is the proof.
TEST_F(BackupTest, FactoriesWithoutSessionFail) {
    ScratchEnvironment env(L"nosession");
    ScratchKey scratch(L"nosession");
    ::RegCloseKey(CreateKeyIn(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\K", ViewSam(false)));
    BackupHolder holder;
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootLocalMachine, scratch.Path() + L"\\K", false, false));
    EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, scratch.Path() + L"\\K", L"", false));
    EXPECT_FALSE(AddSetValueOperation(&holder, kRootLocalMachine, scratch.Path() + L"\\K", L"v", L"x", false));
    EXPECT_FALSE(AddDeleteKeyOperation(nullptr, kRootLocalMachine, scratch.Path() + L"\\K", false, false));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\K", ViewSam(false)));
    EndBackupSession(&holder);  // nothing to end
    EXPECT_EQ(nullptr, holder.m_pBackup);
}

// The whole road: changes in both views inside one session, the files its end leaves, and
// the undo read back from those files.
TEST_F(BackupTest, SessionArchivesRecordsAndUndoesExactly) {
    ScratchEnvironment env(L"session");
    ScratchKey scratch(L"session");
    const auto views = TestViews();
    // One dump per view, in the order of views; the comparison after the undo pairs them by index.
    std::vector<std::string> before;
    for (const auto& v : views) {
        BuildEveryValueFixture(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Fixture", ViewSam(v.view64));
        before.push_back(DumpKey(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Fixture", ViewSam(v.view64)));
    }

    BackupHolder holder;
    // Taken before the session begins and again after it ends, so the two readings bracket the
    // time stamped into the record. The comparison includes both ends, as a short session can
    // start and finish within the same second.
    const int64_t start = static_cast<int64_t>(::time(nullptr));
    BeginBackupSession(&holder);
    ASSERT_NE(nullptr, holder.m_pBackup);
    ASSERT_NE(nullptr, holder.m_pBackup->m_pRegExport32);
    // The 64-bit exporter exists on 64-bit Windows alone; elsewhere there is a single view and the
    // pointer stays null.
    EXPECT_EQ(IsWindows64(), holder.m_pBackup->m_pRegExport64 != nullptr);

    const std::wstring fixture = scratch.Path() + L"\\Fixture";
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const REGSAM view = ViewSam(v.view64);
        // The steps go from single values to a sub-key and then to the whole key, so later changes
        // cover ground that earlier ones already altered. Put in the reverse order, the value
        // changes would find no key to work on.
        EXPECT_TRUE(AddDeleteValueOperation(&holder, kRootLocalMachine, fixture, L"binary", v.view64));
        EXPECT_TRUE(AddSetValueOperation(&holder, kRootLocalMachine, fixture, L"plain", L"rewritten", v.view64));
        EXPECT_TRUE(AddSetValueOperation(&holder, kRootLocalMachine, fixture, L"", L"", v.view64));
        EXPECT_TRUE(AddDeleteKeyOperation(&holder, kRootLocalMachine, fixture + L"\\Sub One\\Deeper", false, v.view64));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, fixture + L"\\Sub One\\Deeper", view));
        // A rewritten value of a key deleted later: the undo must end with the first state.
        EXPECT_TRUE(AddDeleteKeyOperation(&holder, kRootLocalMachine, fixture, true, v.view64));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, fixture, view));
        // Gone already: counts as done and adds nothing to undo.
        EXPECT_TRUE(AddDeleteKeyOperation(&holder, kRootLocalMachine, fixture + L"\\Never", false, v.view64));
        // Unlike the key delete above, deleting a value of a key that is gone reports failure.
        EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, fixture, L"gone", v.view64));
    }
    // Kinds 5, 6, 8 and 9 are not kept: the undo rests on the exported files.
    EXPECT_TRUE(holder.m_pBackup->operations.empty());
    // Ending the session writes the archive and its record and leaves the holder empty. The file
    // checks below therefore have to come after this call.
    EndBackupSession(&holder);
    const int64_t end = static_cast<int64_t>(::time(nullptr));
    EXPECT_EQ(nullptr, holder.m_pBackup);

    const std::wstring folder = env.PartialBackups();
    const std::wstring archive = folder + L"00000001.rxb";
    const std::wstring record = folder + L"00000001.rmx";
    EXPECT_EQ((std::vector<std::wstring>{L"00000001.rmx", L"00000001.rxb"}), FolderFiles(folder));
    // One exported text per view, numbered from 1: two entries on 64-bit Windows, one otherwise.
    std::vector<std::wstring> expectedEntries = {L"00000001.reg"};
    if (IsWindows64()) expectedEntries.push_back(L"00000002.reg");
    EXPECT_EQ(expectedEntries, ArchiveEntries(archive));

    // The record file, byte for byte; only the time is the session's own.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(record, bytes));
    const std::wstring description = GetLangString(L"AFX_IDS_APP_TITLE", L"RESOURCESTRING");
    // Four bytes of string mark and length, two for each character, then four 32-bit words. A
    // description of ten characters would put the time at 4 + 20 + 16 = 40. This holds while the
    // description fits the short length form.
    const size_t timeAt = 4 + description.size() * 2 + 16;
    // Stops the test before the copy below could read past the end of a short file.
    ASSERT_GT(bytes.size(), timeAt + 8);
    int64_t stamped = 0;
    memcpy(&stamped, bytes.data() + timeAt, 8);
    EXPECT_GE(stamped, start);
    EXPECT_LE(stamped, end);
    // The expected bytes take over the time just read, since it differs from run to run; its range
    // was checked above. Everything else is built independently of the session.
    Bytes golden;
    golden.Header(description, static_cast<int32_t>(expectedEntries.size()), static_cast<int32_t>(expectedEntries.size()),
                  stamped);
    golden.ExportedRecord(L"00000001.reg", false);
    if (IsWindows64()) golden.ExportedRecord(L"00000002.reg", true);
    EXPECT_EQ(golden.b, bytes);

    // Left for the host's zip tester (a test entry of its own).
    const std::wstring copy = ExeFolder() + (IsWindows64() ? L"repair_backup_session_wow64.rxb" : L"repair_backup_session_win32.rxb");
    // The last argument lets the copy replace one left by an earlier run.
    EXPECT_TRUE(::CopyFileW(archive.c_str(), copy.c_str(), FALSE));

    // A fresh session knows nothing but what the record file tells it, so a complete undo shows
    // that the two files are enough.
    CBackup undo;
    ASSERT_TRUE(LoadRecord(undo, record));
    ASSERT_EQ(expectedEntries.size(), undo.operations.size());
    EXPECT_TRUE(undo.UndoAll());
    EXPECT_TRUE(g_messages.empty());
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i].name);
        EXPECT_EQ(before[i], DumpKey(HKEY_LOCAL_MACHINE, fixture, ViewSam(views[i].view64)));
    }
    // The extracted text went once the editor had finished with it.
    EXPECT_EQ((std::vector<std::wstring>{L"00000001.rmx", L"00000001.rxb"}), FolderFiles(folder));
}

// One value beyond the export's size limit must stop every change that depends on exporting it:
// the delete of a key above it, the delete of the value itself and its rewriting. The closing dump
// shows that nothing was changed halfway.
TEST_F(BackupTest, FailedExportBlocksTheChange) {
    ScratchEnvironment env(L"blocked");
    ScratchKey scratch(L"blocked");
    const REGSAM view = ViewSam(false);
    const std::wstring path = scratch.Path() + L"\\Held";
    // The large value sits one level below the key to be deleted, so the failure has to travel up
    // from a sub-key.
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, path + L"\\Inner", view);
    // Sixteen bytes past the limit, so that the export of this value fails.
    std::vector<BYTE> big(kRegExportDataBytes + 16, 0x11);
    SetRaw(key, L"huge", REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
    ::RegCloseKey(key);
    const std::string before = DumpKey(HKEY_LOCAL_MACHINE, path, view);

    BackupHolder holder;
    BeginBackupSession(&holder);
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootLocalMachine, path, false, false));
    EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, path + L"\\Inner", L"huge", false));
    EXPECT_FALSE(AddSetValueOperation(&holder, kRootLocalMachine, path + L"\\Inner", L"huge", L"small", false));
    // The other view's mirror as a whole is never exported, so never deleted.
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootLocalMachine, L"Software\\Wow6432Node", false, false));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node", ViewSam(true)) || !IsWindows64());
    // A root that is no root.
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, -1, path, false, false));
    EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, path, view));
    EndBackupSession(&holder);
}

// scratch\\name (32-bit view) holding the one string value "v"; returns its path.
std::wstring KeyWithValue(const ScratchKey& scratch, const std::wstring& name, const std::wstring& text) {
    const std::wstring path = scratch.Path() + L"\\" + name;
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, path, ViewSam(false));
    SetText(key, L"v", REG_SZ, text);
    ::RegCloseKey(key);
    return path;
}

// What the export leaves out is never deleted either: a sub-key named like the other view's
// mirror stays, and with it the key above it.
TEST_F(BackupTest, KeyDeleteNeverTakesWhatTheExportLeftOut) {
    // On 64-bit Windows such a sub-key is where the 32-bit view of its parent lives.
    if (IsWindows64()) GTEST_SKIP() << "a Wow6432Node sub-key is a view of its parent here";
    ScratchEnvironment env(L"leftout");
    qpxtest::ScratchRegistryKey scratch(HKEY_CURRENT_USER, qpxtest::UniqueName(L"Software\\QpxRepairLeftOut"));
    const std::wstring path = scratch.Path() + L"\\K";
    // Creates K and the sub-key in one call. The value goes into the sub-key, where a delete of K
    // would destroy it without a copy.
    HKEY key = CreateKeyIn(HKEY_CURRENT_USER, path + L"\\Wow6432Node", ViewSam(false));
    SetText(key, L"kept", REG_SZ, L"not in any export");
    ::RegCloseKey(key);
    const std::string before = DumpKey(HKEY_CURRENT_USER, path, ViewSam(false));

    BackupHolder holder;
    BeginBackupSession(&holder);
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootCurrentUser, path, false, false));
    EndBackupSession(&holder);
    // The dump covers the whole of K, so a delete that removed the sub-key and then gave up would
    // show here as well.
    EXPECT_EQ(before, DumpKey(HKEY_CURRENT_USER, path, ViewSam(false)));
}

// A key text with blanks at either end names another key than the one the export would
// trim it to: the value is not changed rather than changed without its backup.
TEST_F(BackupTest, ValueOfABlankPaddedKeyIsNotChangedUnsaved) {
    ScratchEnvironment env(L"padded");
    ScratchKey scratch(L"padded");
    const REGSAM view = ViewSam(false);
    const std::wstring padded = KeyWithValue(scratch, L"K ", L"precious");
    // The registry treats "K " and "K" as two keys. The unpadded one must be absent at the start,
    // or the last check of this test would mean nothing.
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\K", view));
    const std::string before = DumpKey(HKEY_LOCAL_MACHINE, padded, view);

    BackupHolder holder;
    BeginBackupSession(&holder);
    EXPECT_FALSE(AddSetValueOperation(&holder, kRootLocalMachine, padded, L"v", L"", false));
    EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, padded, L"v", false));
    EndBackupSession(&holder);
    EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, padded, view));
    // Setting a value can create its key, so this also rules out that the write went to the
    // trimmed name.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\K", view));
}

// A session that has no folder to keep its backup in changes nothing.
TEST_F(BackupTest, NoChangeWithoutAPlaceForTheBackup) {
    ScratchEnvironment env(L"nofolder");
    ScratchKey scratch(L"nofolder");
    std::wstring blocked = env.PartialBackups();
    // Drops the closing backslash to turn the folder path into a file name. With a file of that
    // name in place, Windows cannot create the folder.
    blocked.pop_back();
    ASSERT_TRUE(WriteWholeFile(blocked, "x", 1));  // a file where the folder should be
    const std::wstring path = KeyWithValue(scratch, L"K", L"x");
    const std::string before = DumpKey(HKEY_LOCAL_MACHINE, path, ViewSam(false));

    BackupHolder holder;
    BeginBackupSession(&holder);
    EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, path, L"v", false));
    EXPECT_FALSE(AddSetValueOperation(&holder, kRootLocalMachine, path, L"v", L"", false));
    EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootLocalMachine, path, true, false));
    EndBackupSession(&holder);
    EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, path, ViewSam(false)));
}

// The export file that could not be written is not archived in its place: a stale file of
// that name (here held open by another program) never becomes the session's backup.
TEST_F(BackupTest, UnwrittenExportIsNotArchived) {
    ScratchEnvironment env(L"stale");
    ScratchKey scratch(L"stale");
    const std::wstring path = KeyWithValue(scratch, L"K", L"x");

    BackupHolder holder;
    BeginBackupSession(&holder);
    EXPECT_TRUE(AddDeleteValueOperation(&holder, kRootLocalMachine, path, L"v", false));
    const std::wstring folder = env.PartialBackups();
    const std::wstring temp = folder + L"temp__reg.reg";
    ASSERT_TRUE(WriteWholeFile(temp, "stale", 5));
    // Opened with read sharing alone, so nobody can write to or delete the file while the handle
    // is open. It has to stay open across EndBackupSession; closed earlier, the session could
    // replace the stale text.
    HANDLE held = ::CreateFileW(temp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EndBackupSession(&holder);
    ::CloseHandle(held);
    // No record may appear, because it would offer an undo that has nothing behind it.
    EXPECT_FALSE(FileExists(folder + L"00000001.rmx"));
    EXPECT_TRUE(ArchiveEntries(folder + L"00000001.rxb").empty());
}

// Gives everyone exactly `allowed` on the key (no access list at all for allowed == ~0u).
// The owner may always change it back.
bool SetKeyAccess(const std::wstring& path, DWORD allowed) {
    HKEY key = nullptr;
    // Asks for WRITE_DAC and nothing more. Once the access list is empty, an open that also wanted
    // read access would be denied, while the owner keeps the right to change the list.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC | ViewSam(false), &key) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    BYTE aclBuffer[256];
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    bool ok = true;
    if (allowed == ~0u) {
        // A null list grants everyone full access, whereas the empty list built in the other
        // branch grants nothing. Mixing the two up would turn a locked key into an open one.
        ok = ::SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    } else {
        // With allowed == 0 no entry is added and the list stays empty, which denies all access.
        // The && chain stops at the first call that fails, so a half-built list is not applied to
        // the key.
        ok = ::InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) &&
             ::CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize) &&
             (allowed == 0 || ::AddAccessAllowedAce(acl, ACL_REVISION, allowed, sid)) &&
             ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    }
    ok = ok && ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return ok;
}

bool AccessEnforced(const std::wstring& path, REGSAM wanted) {
    HKEY probe = nullptr;
    LONG rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, wanted | ViewSam(false), &probe);
    if (probe) ::RegCloseKey(probe);
    // Only a plain denial counts. A key that opens, or one that cannot be found, gives false.
    return rc == ERROR_ACCESS_DENIED;
}

// A key that only cannot be read is not gone: the repair fails and the key stays.
TEST_F(BackupTest, UnreadableKeyIsNotTakenForGone) {
    ScratchEnvironment env(L"denied");
    ScratchKey scratch(L"denied");
    const std::wstring path = scratch.Path() + L"\\Locked";
    HKEY key = CreateKeyIn(HKEY_LOCAL_MACHINE, path, ViewSam(false));
    SetText(key, L"v", REG_SZ, L"x");
    ::RegCloseKey(key);
    ASSERT_TRUE(SetKeyAccess(path, 0));
    const bool enforced = AccessEnforced(path, KEY_READ);
    // Where access lists have no effect the key stays readable and both deletes could rightly
    // succeed, so the checks run only after a real denial was seen.
    if (enforced) {
        BackupHolder holder;
        BeginBackupSession(&holder);
        EXPECT_FALSE(AddDeleteKeyOperation(&holder, kRootLocalMachine, path, false, false));
        EXPECT_FALSE(AddDeleteValueOperation(&holder, kRootLocalMachine, path, L"v", false));
        EndBackupSession(&holder);
    }
    // Access comes back before anything else is done with the key, as the existence check must be
    // able to open it. The skip waits until the end for the same reason: it leaves the test at
    // once and would leave the key locked.
    ASSERT_TRUE(SetKeyAccess(path, ~0u));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, path, ViewSam(false)));
    if (!enforced) GTEST_SKIP() << "this registry does not enforce key access lists";
}

// Feeds the loader one correct file, every shortened form of it and a table of malformed ones. A
// refused file must leave the session without operations, even if some of its records were
// complete, since an undo would otherwise act on part of a file.
TEST_F(BackupTest, RecordFilesTheProgramDidNotWriteAreRefused) {
    ScratchEnvironment env(L"hostile");
    const std::wstring folder = env.PartialBackups();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"00000001.rmx";

    Bytes valid;
    // The correct file comes first to show that the hand-built layout is accepted; without that,
    // the refusals below could come from an error in the helper.
    valid.Header(L"Quenmark Pro", 2, 2, 1700000000).ExportedRecord(L"00000001.reg", false).ExportedRecord(L"00000002.reg", true);
    ASSERT_TRUE(WriteWholeFile(path, valid.b));
    {
        CBackup session;
        ASSERT_TRUE(LoadRecord(session, path));
        ASSERT_EQ(2u, session.operations.size());
        EXPECT_EQ(L"Quenmark Pro", session.m_strDescription);
        EXPECT_EQ(1700000000, session.m_time);
        EXPECT_EQ(2, session.exportCount);
        // Index 0 holds "waste" and index 1 the archive entry to extract.
        EXPECT_EQ(L"00000002.reg", session.operations[1]->strings[1]);
        EXPECT_TRUE(session.operations[1]->view64);
    }
    // Every truncation is refused as a whole.
    for (size_t cut = 0; cut < valid.b.size(); ++cut) {
        ASSERT_TRUE(WriteWholeFile(path, valid.b.data(), cut));
        CBackup session;
        EXPECT_FALSE(LoadRecord(session, path)) << "cut at " << cut;
        EXPECT_TRUE(session.operations.empty());
    }

    struct Hostile {
        const char* label;
        Bytes bytes;
    };
    // The builder returns a reference to the temporary, but the lambda's auto return type makes a
    // copy, so each case starts from a header of its own. Only the record count varies.
    auto header = [](int32_t count) { return Bytes().Header(L"x", count, 1, 0); };
    std::vector<Hostile> cases;
    // The session can undo kind 9 in memory, and that undo writes a value straight from the
    // record. Taken from a file, it would let the file choose what goes into the registry.
    cases.push_back({"a kind the program never writes", header(1).Int(9).Int(2).Str(L"Software\\Run").Str(L"v").Int(1).Int(2).Int(0).Int(0).Int(0)});
    // The entry name also serves as a file name when the entry is extracted, so the loader accepts
    // neither a path nor another kind of name.
    cases.push_back({"an entry name that leaves the folder", header(1).ExportedRecord(L"..\\..\\a.reg", false)});
    cases.push_back({"an entry name of another form", header(1).ExportedRecord(L"evil.exe", false)});
    // One record follows a count of 0x7FFFFFFF: the count must not be believed before the bytes
    // bear it out.
    cases.push_back({"a count beyond the bytes", header(0x7FFFFFFF).ExportedRecord(L"00000001.reg", false)});
    cases.push_back({"a negative count", header(-1)});
    cases.push_back({"a string count beyond the bytes", header(1).Int(6).Int(0x40000000)});
    cases.push_back({"bytes attached", header(1).Int(6).Int(2).Str(L"waste").Str(L"00000001.reg").Int(1).Int(1).Int(4).Int(0x41414141).Int(0)});
    // Here the record itself is valid and four spare bytes follow it. A file counts as correct
    // when it is used up exactly.
    cases.push_back({"bytes after the last record", Bytes(header(1).ExportedRecord(L"00000001.reg", false)).Int(0)});
    Bytes longString = header(1);
    longString.Int(6).Int(2);
    // After the three-byte mark, FF announces a two-byte length, FF FF in turn a four-byte one,
    // and FF FF FF 7F reads as 0x7FFFFFFF. No text follows, so the length alone has to cause the
    // refusal.
    longString.b.insert(longString.b.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // 2^31 characters
    cases.push_back({"a string longer than the file", longString});
    for (auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(path, c.bytes.b));
        CBackup session;
        EXPECT_FALSE(LoadRecord(session, path)) << c.label;
        EXPECT_TRUE(session.operations.empty()) << c.label;
    }
    // A session that was given no record path has nothing to read and reports failure.
    CBackup noPath;
    EXPECT_FALSE(noPath.Serialize(false));
}

// Takes one record through three states of its archive: absent, without the entry it names, and
// complete but with a failing import. The record file stays the same, so each different outcome
// comes from the archive or the import.
TEST_F(BackupTest, UndoFailuresStopWithAMessage) {
    ScratchEnvironment env(L"undofail");
    const std::wstring folder = env.PartialBackups();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Record and archive share the base name 00000003, which is how the undo finds the archive.
    // The entry inside has its own numbering and is 00000001.reg here.
    const std::wstring record = folder + L"00000003.rmx";
    ASSERT_TRUE(WriteWholeFile(record, Bytes().Header(L"x", 1, 1, 0).ExportedRecord(L"00000001.reg", false).b));

    {  // No archive beside the record: the unzip message, then the undo-failed message.
        CBackup session;
        ASSERT_TRUE(LoadRecord(session, record));
        EXPECT_FALSE(session.UndoAll());
        EXPECT_EQ(2u, g_messages.size());
    }
    g_messages.clear();

    // An archive whose entry is missing counts as done.
    {
        const std::wstring text = folder + L"other.reg";
        ASSERT_TRUE(WriteWholeFile(text, "\xFF\xFE", 2));
        ZipWriter zip;
        ASSERT_TRUE(zip.Create(folder + L"00000003.rxb"));
        // AddFile reports success with 0, whereas Create and Close return true. The record asks
        // for 00000001.reg, so this name leaves its entry missing.
        ASSERT_EQ(0, zip.AddFile(L"00000009.reg", text));
        // The archive is closed before the undo opens it, so that its contents are completely
        // written.
        ASSERT_TRUE(zip.Close());
        CBackup session;
        ASSERT_TRUE(LoadRecord(session, record));
        EXPECT_TRUE(session.UndoAll());
        EXPECT_TRUE(g_messages.empty());
    }

    // An import that does not finish fails the undo and leaves the extracted file alone.
    {
        const std::wstring text = folder + L"one.reg";
        ASSERT_TRUE(WriteWholeFile(text, "\xFF\xFE", 2));
        ZipWriter zip;
        ASSERT_TRUE(zip.Create(folder + L"00000003.rxb"));
        ASSERT_EQ(0, zip.AddFile(L"00000001.reg", text));
        ASSERT_TRUE(zip.Close());
        // Replaces the import and keeps the recorder. The returned calls are dropped on purpose:
        // m_previous still holds the ones from before SetUp, and TearDown restores those.
        SetRepairSystemCalls({&FailingImport, &RecordMessage});
        CBackup session;
        ASSERT_TRUE(LoadRecord(session, record));
        EXPECT_FALSE(session.UndoAll());
        EXPECT_EQ(1, g_imports);
        // One message here, against two for the missing archive, as unpacking succeeded and only
        // the undo itself reports a failure.
        EXPECT_EQ(1u, g_messages.size());
    }
}

// The caller chooses the target name when extracting, so the reader has to refuse names that lead
// elsewhere. All attempts use the same archive entry, and the good name at the end shows that the
// entry itself can be extracted.
TEST(BackupZip, ExtractionStaysInItsFolder) {
    ScratchEnvironment env(L"zipnames");
    std::wstring folder;
    GetUserDataFolder(folder);
    folder += L"\\";
    ASSERT_TRUE(WriteWholeFile(folder + L"src.txt", "hello", 5));
    ZipWriter zip;
    ASSERT_TRUE(zip.Create(folder + L"a.zip"));
    ASSERT_EQ(0, zip.AddFile(L"00000001.reg", folder + L"src.txt"));
    ASSERT_TRUE(zip.Close());
    ZipReader reader;
    ASSERT_TRUE(reader.Open(folder + L"a.zip"));
    reader.SetExtractFolder(folder + L"out");
    ::CreateDirectoryW((folder + L"out").c_str(), nullptr);
    // These names climb out, enter a sub-folder, refer to a drive's current folder, name the
    // parent, are empty or address an alternate stream. Windows drops a trailing dot, so "name."
    // would create a file called something else.
    for (const wchar_t* bad : {L"..\\x.reg", L"a/b.reg", L"C:x.reg", L"..", L"", L"x.reg:stream", L"name."})
        EXPECT_NE(0, reader.ExtractEntry(0, bad));
    // The archive has a single entry, so index 5 is out of range; the name is a good one and
    // cannot be the cause.
    EXPECT_NE(0, reader.ExtractEntry(5, L"x.reg"));
    ASSERT_EQ(0, reader.ExtractEntry(0, L"00000001.reg"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(folder + L"out\\00000001.reg", bytes));
    EXPECT_EQ("hello", std::string(bytes.begin(), bytes.end()));
}

// The kinds a session keeps in memory: each run and its undo.
TEST_F(BackupTest, KeptKindsRunAndUndo) {
    ScratchEnvironment env(L"kinds");
    ScratchKey scratch(L"kinds");
    const REGSAM view = ViewSam(false);
    // Used without a holder: AddOperation runs an operation at once and keeps it for the undo if
    // it succeeded.
    CBackup session;
    // An operation's values are known by their position in strings and ints, and their meaning
    // depends on the kind. The order in each call below therefore matters as much as the values.
    auto make = [](int32_t type, std::vector<std::wstring> strings, std::vector<int32_t> ints) {
        auto op = std::make_unique<COperation>();
        op->type = type;
        op->strings = std::move(strings);
        op->ints = std::move(ints);
        return op;
    };
    const std::wstring folder = session.m_strFolder;
    ASSERT_TRUE(WriteWholeFile(folder + L"a.txt", "a", 1));

    EXPECT_TRUE(session.AddOperation(make(kOpCreateKey, {scratch.Path() + L"\\Made"}, {kRootLocalMachine})));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Made", view));
    EXPECT_TRUE(session.AddOperation(
        make(kOpCreateValue, {scratch.Path() + L"\\Valued", L"n", L"text"}, {kValueKindExpandString, kRootLocalMachine, 0})));
    // Creating a value covers text kinds; a binary one is refused and not kept.
    EXPECT_FALSE(session.AddOperation(
        make(kOpCreateValue, {scratch.Path() + L"\\Valued", L"b", L""}, {kValueKindBinary, kRootLocalMachine, 0})));
    EXPECT_TRUE(session.AddOperation(make(kOpCopyFile, {folder + L"a.txt", folder + L"b.txt"}, {0})));
    EXPECT_FALSE(session.AddOperation(make(kOpCopyFile, {folder + L"a.txt", folder + L"b.txt"}, {0})));  // exists
    EXPECT_FALSE(session.AddOperation(make(kOpMoveFile, {folder + L"sub\\c.txt", folder + L"c.txt"}, {})));  // no source
    ASSERT_TRUE(::CreateDirectoryW((folder + L"sub").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder + L"sub\\c.txt", "c", 1));
    EXPECT_TRUE(session.AddOperation(make(kOpMoveFile, {folder + L"sub\\c.txt", folder + L"c.txt"}, {})));
    // RemoveDirectory works on empty folders only, and the move has just taken the one file out.
    ASSERT_TRUE(::RemoveDirectoryW((folder + L"sub").c_str()));  // the undo re-creates it
    EXPECT_FALSE(session.AddOperation(make(0, {}, {})));
    EXPECT_FALSE(session.AddOperation(make(kOpCreateKey, {}, {})));  // slots missing
    // Creating the key, creating the value, the copy and the second move are kept. The five failed
    // calls must leave nothing behind, or the undo would reverse changes that were not made.
    ASSERT_EQ(4u, session.operations.size());

    // Kind 9's undo writes the value back from the record, bytes included.
    COperation restore;
    restore.type = kOpDeleteValue;
    restore.strings = {scratch.Path() + L"\\Valued", L"bin", L""};
    // The root comes before the value kind here, the other way round from creating a value, where
    // the kind comes first.
    restore.ints = {kRootLocalMachine, kValueKindBinary, 0};
    restore.data = {1, 2, 3};
    EXPECT_TRUE(session.UndoOperation(restore));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (scratch.Path() + L"\\Valued").c_str(), 0, KEY_READ | view, &key));
    BYTE bytes[32];
    DWORD size = sizeof bytes, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExW(key, L"bin", nullptr, &type, bytes, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(3u, size);
    // The query replaced size with 3, the length of the value just read. "text" needs ten bytes
    // with its terminator, so without the reset this call would fail with ERROR_MORE_DATA.
    size = sizeof bytes;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryValueExW(key, L"n", nullptr, &type, bytes, &size));
    EXPECT_EQ(REG_EXPAND_SZ, type);
    ::RegCloseKey(key);

    // Reverses the four kept operations. The "bin" value restored above belongs to none of them,
    // as UndoOperation was called on it directly.
    EXPECT_TRUE(session.UndoAll());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, scratch.Path() + L"\\Made", view));
    EXPECT_FALSE(FileExists(folder + L"b.txt"));
    EXPECT_TRUE(FileExists(folder + L"sub\\c.txt"));
    EXPECT_FALSE(FileExists(folder + L"c.txt"));
    // The key must still open: undoing a created value removes that value and leaves its key
    // standing.
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (scratch.Path() + L"\\Valued").c_str(), 0, KEY_READ | view, &key));
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueExW(key, L"n", nullptr, nullptr, nullptr, nullptr));
    ::RegCloseKey(key);

    // A deleted file cannot come back: the undo stops there with its message.
    auto gone = make(kOpDeleteFile, {folder + L"a.txt"}, {});
    // The operation was never run and a.txt still exists, yet the undo fails: the record has the
    // path and no contents to write back.
    EXPECT_FALSE(session.UndoOperation(*gone));
    session.operations.clear();
}
