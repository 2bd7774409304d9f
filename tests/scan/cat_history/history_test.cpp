// The history-lists category on test-unique keys below HKEY_CURRENT_USER, test-unique
// usage records in the shell's record keys, and scratch Programs folders.
#include <gtest/gtest.h>

#include "core/LanguageTable.h"
#include "core/SafeFormat.h"
#include "scan/categories/CategoryHistory.h"
#include "tests/scan/cat_activex/CatTestSupport.h"

using namespace cattest;

namespace {

const std::wstring kUser = L"HKEY_CURRENT_USER\\";

std::wstring Lang(const wchar_t* key) { return GetLangString(key, L"RESOURCESTRING", L""); }

// The view the category reads its keys through.
REGSAM HistoryView() { return IsWindows64() ? KEY_WOW64_32KEY : 0; }

class HistoryLists : public ::testing::Test {
protected:
    void SetUp() override { m_token = UniqueToken(L"qpxh"); }

    ScratchFiles m_files;
    RegFixture m_reg;
    std::wstring m_token;
};

TEST_F(HistoryLists, Rot13DecodesTheRecordPrefixAndLeavesTheRest) {
    std::wstring text = L"HRZR_EHACVQY:%pfvqy2%\\Tnzrf\\Purff.yax 1";
    Rot13(text);
    EXPECT_EQ(L"UEME_RUNPIDL:%csidl2%\\Games\\Chess.lnk 1", text);
}

TEST_F(HistoryLists, FileExtsKeysThatHoldNothingTheShellNeeds) {
    const std::wstring base = std::wstring(kFileExtsKeyPath) + L"\\." + m_token;
    const REGSAM v = HistoryView();
    for (const wchar_t* s : {L"a", L"b", L"c"}) m_reg.Own(HKEY_CURRENT_USER, base + s);
    m_reg.CreateKey(HKEY_CURRENT_USER, base + L"a", v);                     // nothing at all
    m_reg.SetString(HKEY_CURRENT_USER, base + L"b", L"Progid", L"x", v);  // values, and an empty OpenWithList
    m_reg.CreateKey(HKEY_CURRENT_USER, base + L"b\\OpenWithList", v);
    m_reg.CreateKey(HKEY_CURRENT_USER, base + L"c\\OpenWithList", v);      // a second sub-key keeps it
    m_reg.CreateKey(HKEY_CURRENT_USER, base + L"c\\UserChoice", v);

    CHistoryLists category;
    ASSERT_EQ(kScanFinished, category.Scan());
    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(2u, all.size()) << DescribeAll(all);
    for (const wchar_t* s : {L"a", L"b"}) {
        const std::wstring ext = L"." + m_token + s;
        auto hits = Matching(all, 26, kUser + base + s, 0);
        ASSERT_EQ(1u, hits.size()) << DescribeAll(all);
        const std::wstring desc = ToUpper(ext) + L" file (*" + ext + L")";
        EXPECT_EQ((std::vector<std::wstring>{L"Explorer " + Lang(L"IDS_HISTLIST_UNNEEDED") + L" " + desc, ext}),
                  hits[0].details);
        EXPECT_EQ(0, hits[0].b32Bit);
    }
    // The alternate key is the OpenWithList below the reported key.
    for (const auto& p : category.m_arrProblems)
        if (p->m_strKey == kUser + base + L"a") {
            EXPECT_EQ(p->m_strKey + L"\\OpenWithList", p->m_strAltKey);
        }
}

TEST_F(HistoryLists, OpenSaveMruEntryNamingAMissingFile) {
    const std::wstring list = std::wstring(kOpenSaveMruKeyPath) + L"\\" + m_token;
    const REGSAM v = HistoryView();
    m_reg.Own(HKEY_CURRENT_USER, list);
    const std::wstring missing = L"\"" + m_files.Missing(L"report.txt") + L"\"";
    m_reg.SetString(HKEY_CURRENT_USER, list, L"a", missing, v);
    m_reg.SetString(HKEY_CURRENT_USER, list, L"b", m_files.Present(L"kept.txt"), v);
    m_reg.SetString(HKEY_CURRENT_USER, list, L"MRUList", L"zzzz", v);

    CHistoryLists category;
    ASSERT_EQ(kScanFinished, category.Scan());
    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(1u, all.size()) << DescribeAll(all);
    EXPECT_EQ(27, all[0].type);
    EXPECT_EQ(kUser + list, all[0].key);
    EXPECT_EQ(L"a", all[0].valueName);
    EXPECT_EQ(missing, all[0].data);  // as read, quotes and all
    EXPECT_EQ((std::vector<std::wstring>{L"File " + Lang(L"IDS_HISTLIST_INVALID") + L" report.txt\"",
                                         L"\"" + m_files.Root() + L"\\gone", L"File"}),
              all[0].details);
}

TEST_F(HistoryLists, ApplicationListsOfFilesAndOfFolders) {
    const std::wstring files = L"Software\\" + m_token + L"\\Recent File List";
    const std::wstring folders = L"Software\\" + m_token + L"\\ExtrPath";
    const REGSAM v = HistoryView();
    m_reg.Own(HKEY_CURRENT_USER, L"Software\\" + m_token);
    m_reg.SetString(HKEY_CURRENT_USER, files, L"File1", m_files.Missing(L"letter.doc"), v);
    m_reg.SetString(HKEY_CURRENT_USER, files, L"File2", m_files.Present(L"here.doc"), v);
    m_reg.SetString(HKEY_CURRENT_USER, folders, L"0", m_files.Missing(L"extracted"), v);
    m_reg.SetString(HKEY_CURRENT_USER, folders, L"1", m_files.Folder(L"there"), v);

    CHistoryLists category;
    EXPECT_EQ(kScanFinished, category.CheckMruList(&category, files, 28, L"Wordpad", false));
    EXPECT_EQ(kScanFinished, category.CheckMruList(&category, folders, 28, L"WinRAR", true));
    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(2u, all.size()) << DescribeAll(all);
    auto file = Matching(all, 28, kUser + files, 0);
    ASSERT_EQ(1u, file.size());
    EXPECT_EQ(L"File1", file[0].valueName);
    EXPECT_EQ((std::vector<std::wstring>{L"Wordpad " + Lang(L"IDS_HISTLIST_INVALID") + L" letter.doc",
                                         m_files.Root() + L"\\gone", L"Wordpad"}),
              file[0].details);
    auto folder = Matching(all, 28, kUser + folders, 0);
    ASSERT_EQ(1u, folder.size());
    EXPECT_EQ(L"0", folder[0].valueName);
}

TEST_F(HistoryLists, FileTypeDescriptionFromTheTypeOrTheExtension) {
    const REGSAM v = HistoryView();
    const std::wstring ext = L"." + m_token;
    m_reg.Own(HKEY_CLASSES_ROOT, ext);
    m_reg.Own(HKEY_CLASSES_ROOT, m_token + L"file");
    CHistoryLists category;
    EXPECT_EQ(ToUpper(ext) + L" file (*" + ext + L")", category.GetFileTypeDescription(ext));
    m_reg.SetString(HKEY_CLASSES_ROOT, ext, L"", m_token + L"file", v);
    m_reg.SetString(HKEY_CLASSES_ROOT, m_token + L"file", L"", L"Qpx Text Document", v);
    EXPECT_EQ(L"Qpx Text Document (*" + ext + L")", category.GetFileTypeDescription(ext));
}

class UserAssist : public HistoryLists {
protected:
    void SetUp() override {
        HistoryLists::SetUp();
        m_common = m_files.Folder(L"common\\Programs") + L"\\";
        m_user = m_files.Folder(L"user\\Programs") + L"\\";
        m_files.Folder(L"common\\Programs\\Accessories");
        WriteFileText(m_user + L"Present.lnk");
    }
    std::vector<ValuePair> Records(std::initializer_list<std::wstring> decoded) {
        std::vector<ValuePair> out;
        for (const std::wstring& d : decoded) {
            std::wstring stored = d;
            Rot13(stored);
            out.push_back({stored, d});
        }
        return out;
    }
    std::wstring m_common, m_user;
};

TEST_F(UserAssist, RecordsOfShortcutsAndFoldersGoneFromBothProgramsFolders) {
    CHistoryLists category;
    category.m_strCommonPrograms = m_common;
    category.m_strPrograms = m_user;
    const std::wstring p = L"UEME_RUNPIDL:%csidl2%\\";
    auto records = Records({p + m_token + L"\\Chess.lnk", p + L"Present.lnk", p + m_token + L"Games", p + L"Accessories",
                            L"UEME_RUNPATH:" + m_token + L"\\x.exe", p + m_token + L"Old\\Sub"});
    category.CheckUserAssistEntries(&category, records, kUserAssistKeyPath1);

    auto all = FindingsAbout(category, m_token);
    ASSERT_EQ(3u, all.size()) << DescribeAll(all);
    const std::wstring key = kUser + kUserAssistKeyPath1;
    for (const Found& f : all) EXPECT_TRUE(EqualsNoCase(key, f.key)) << Describe(f);
    const std::wstring fmt = Lang(L"IDS_STARTMENU_HIST");
    auto shortcut = Matching(all, 29, key, 0);
    ASSERT_EQ(1u, shortcut.size());
    EXPECT_EQ(records[0].m_strFirst, shortcut[0].valueName);  // the name as stored, encoded
    EXPECT_EQ((std::vector<std::wstring>{SafeFormat(fmt, {L"shortcut", L"Chess.lnk"}), L"Chess.lnk", m_token}),
              shortcut[0].details);
    auto folders = Matching(all, 30, key, 0);
    ASSERT_EQ(2u, folders.size());
    for (const Found& f : folders) {
        const std::wstring folder = f.valueName == records[2].m_strFirst ? m_token + L"Games" : m_token + L"Old";
        EXPECT_EQ((std::vector<std::wstring>{SafeFormat(fmt, {L"folder", folder}), folder, folder}), f.details);
    }
}

TEST_F(UserAssist, AnUnknownProgramsFolderIsNeverTheCurrentFolder) {
    // The record's path exists relative to the current folder; that must not count.
    const std::wstring here = m_files.Folder(L"cwd");
    m_files.Folder(L"cwd\\" + m_token + L"Games");
    WriteFileText(here + L"\\" + m_token + L"Chess.lnk");
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(here.c_str());
    const std::wstring p = L"UEME_RUNPIDL:%csidl2%\\";
    auto records = Records({p + m_token + L"Chess.lnk", p + m_token + L"Games"});

    CHistoryLists oneFolder;
    oneFolder.m_strPrograms = m_user;  // the common folder is unknown
    oneFolder.CheckUserAssistEntries(&oneFolder, records, kUserAssistKeyPath1);
    CHistoryLists noFolder;  // neither is known: nothing can be judged, nothing is reported
    noFolder.CheckUserAssistEntries(&noFolder, records, kUserAssistKeyPath1);
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(2u, FindingsAbout(oneFolder, m_token).size()) << DescribeAll(FindingsAbout(oneFolder, m_token));
    EXPECT_TRUE(noFolder.m_arrProblems.empty()) << DescribeAll(FindingsAbout(noFolder, m_token));
}

// Writes test-unique records into the shell's record keys and the encryption switch, and
// puts everything back afterwards.
class UserAssistStore : public HistoryLists {
protected:
    void SetUp() override {
        HistoryLists::SetUp();
        m_view = HistoryView();
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserAssistKeyPath1, 0, KEY_READ | m_view, &key) == ERROR_SUCCESS)
            RegCloseKey(key);
        else
            m_reg.Own(HKEY_CURRENT_USER, kUserAssistKeyPath1);
        m_savedNoEncryptBytes = sizeof(m_savedNoEncrypt);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserAssistSettingsKeyPath, 0, KEY_READ | m_view, &key) == ERROR_SUCCESS) {
            m_hadNoEncrypt = RegQueryValueExW(key, L"NoEncrypt", nullptr, &m_savedType, m_savedNoEncrypt,
                                              &m_savedNoEncryptBytes) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    void TearDown() override {
        for (const std::wstring& name : m_written) RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserAssistKeyPath1, name.c_str());
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserAssistSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS | m_view, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            if (m_hadNoEncrypt) RegSetValueExW(key, L"NoEncrypt", 0, m_savedType, m_savedNoEncrypt, m_savedNoEncryptBytes);
            else RegDeleteValueW(key, L"NoEncrypt");
            RegCloseKey(key);
        }
    }
    void WriteRecord(const std::wstring& name, DWORD dataBytes) {
        std::vector<BYTE> data(dataBytes, 1);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserAssistKeyPath1, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | m_view, nullptr, &key, nullptr));
        RegSetValueExW(key, name.c_str(), 0, REG_BINARY, data.data(), dataBytes);
        RegCloseKey(key);
        m_written.push_back(name);
    }
    void SetNoEncrypt(const BYTE* data, DWORD bytes, DWORD type) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserAssistSettingsKeyPath, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS | m_view, nullptr, &key, nullptr));
        RegSetValueExW(key, L"NoEncrypt", 0, type, data, bytes);
        RegCloseKey(key);
    }
    std::vector<ValuePair> Read() {
        CHistoryLists category;
        std::vector<ValuePair> first, second, mine;
        category.ReadUserAssistEntries(L"UEME_RUNPIDL:", first, second);
        for (const ValuePair& p : first)
            if (FindNoCase(p.m_strSecond, m_token) != std::wstring::npos) mine.push_back(p);
        return mine;
    }

    REGSAM m_view = 0;
    std::vector<std::wstring> m_written;
    bool m_hadNoEncrypt = false;
    DWORD m_savedType = 0;
    BYTE m_savedNoEncrypt[80] = {};
    DWORD m_savedNoEncryptBytes = 0;
};

TEST_F(UserAssistStore, NamesAreDecodedUnlessNoEncryptIsSet) {
    std::wstring encoded = L"UEME_RUNPIDL:%csidl2%\\" + m_token + L"\\Chess.lnk";
    Rot13(encoded);
    std::wstring tooBig = L"UEME_RUNPIDL:%csidl2%\\" + m_token + L"\\Big.lnk";
    Rot13(tooBig);
    const std::wstring plain = L"UEME_RUNPIDL:%csidl2%\\" + m_token + L"\\Plain.lnk";
    WriteRecord(encoded, 16);
    WriteRecord(tooBig, 3000);  // data above 2045 bytes: passed over
    WriteRecord(plain, 16);

    const DWORD zero = 0;
    SetNoEncrypt(reinterpret_cast<const BYTE*>(&zero), sizeof(zero), REG_DWORD);
    auto decoded = Read();
    ASSERT_EQ(1u, decoded.size());
    EXPECT_EQ(encoded, decoded[0].m_strFirst);
    EXPECT_EQ(L"UEME_RUNPIDL:%csidl2%\\" + m_token + L"\\Chess.lnk", decoded[0].m_strSecond);

    const DWORD one = 1;
    SetNoEncrypt(reinterpret_cast<const BYTE*>(&one), sizeof(one), REG_DWORD);
    auto asStored = Read();
    ASSERT_EQ(1u, asStored.size());
    EXPECT_EQ(plain, asStored[0].m_strSecond);

    // A one-byte switch of 0 is read into a zeroed buffer: the names stay encoded.
    const BYTE shortZero = 0;
    SetNoEncrypt(&shortZero, 1, REG_BINARY);
    auto shortRead = Read();
    ASSERT_EQ(1u, shortRead.size());
    EXPECT_EQ(L"UEME_RUNPIDL:%csidl2%\\" + m_token + L"\\Chess.lnk", shortRead[0].m_strSecond);
}

}  // namespace
