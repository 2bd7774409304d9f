// The language texts: every visible text is looked up by key in the current language's
// profile file beside the program, through one cached table per process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/Handle.h"
#include "framework/Lock.h"

// ---- The language list ----

struct LanguageEntry {
    const wchar_t* code;         // stored as "LangCode", given to the pages
    const wchar_t* displayName;  // shown in the language choice
    const wchar_t* fileName;     // the language file, in the program's own folder
    const char* localeName;      // for the C run-time's setlocale
    const wchar_t* faceName;     // face of the language font
    int32_t fontHeight;          // logical-font height (negative: character height)
    uint8_t charSet;             // Windows character-set number
};

constexpr int kLanguageCount = 20;
constexpr int kLanguageEnglish = 0;
constexpr int kLanguageItalian = 6;
constexpr int kLanguageSpanish = 10;
constexpr int kLanguageRussian = 14;
extern const LanguageEntry LanguageList[kLanguageCount];

// The section of the program's texts in a language file.
constexpr const wchar_t* kLangSection = L"RESOURCESTRING";
// A value read from a language file holds at most this many characters.
constexpr size_t kLangValueMaxChars = 4095;
// The telephone-number text that the three support-number page texts carry in every
// language file; the lookup puts the real number in its place.
constexpr const wchar_t* kSupportNumberPlaceholder = L"(000) 000-0000";
// The page texts that carry the support number.
constexpr const wchar_t* kSupportNumberKeys[] = {L"string111", L"string134", L"string129"};
// Shown when a caller asks for an empty key; the program goes on.
constexpr const wchar_t* kEmptyKeyMessage = L"Fail to Read from dependent file. This application will close now! ";

// ---- The language table ----

class CLanguageTable {
public:
    // Who supplies the support-number rule's inputs: the current language id and the two
    // numbers. The application's table asks the application object; a private table (the
    // update check's) may leave it unset, and then the three keys read as any other text.
    struct SupportNumbers {
        int languageId = 0;
        std::wstring telNo;       // used for English
        std::wstring telNoSpain;  // used for Spanish
    };
    using SupportNumberSource = SupportNumbers (*)();

    CLanguageTable();
    CLanguageTable(const CLanguageTable&) = delete;
    CLanguageTable& operator=(const CLanguageTable&) = delete;

    // The text of key in section, read once from the file and then from the cache (unless
    // noCache; texts of a section other than kLangSection are never cached, since the cache
    // is keyed without the section). Missing key or file: an empty text. Escapes "\n", "\t", "\r", "\\" are
    // replaced, a leading double quote becomes a blank, white space is trimmed.
    std::wstring GetString(const std::wstring& key, const std::wstring& section, bool noCache = false);
    // Stores the language file and the cache-file flag; with the flag set empties the cache
    // and loads the cache file when it belongs to this very language file.
    void SetFile(bool useCacheFile, const std::wstring& path);
    // Read and write the cache file in the data folder ("<file name>.dat"); both do nothing
    // while the cache-file flag is clear or the language file's status cannot be read. A
    // damaged cache file is ignored (entries read before the damage may stay).
    void LoadCache();
    void SaveCache();
    // The cache file that belongs to the current language file (empty without a data folder).
    std::wstring GetCacheFilePath() const;

    void SetSupportNumberSource(SupportNumberSource source) { m_supportSource = source; }
    std::wstring GetFile() const;
    size_t CachedCount();  // entries in the cache (for diagnostics and tests)

private:
    // What the cache file records of the language file it belongs to.
    struct FileStamp {
        uint64_t size = 0;
        int64_t time = 0;  // last write, seconds since 1970
    };

    std::wstring ReadFromFile(const std::wstring& key, const std::wstring& section);
    // True when the cache-file flag is set and the language file's size and time can be
    // read (into stamp). Called under m_lock.
    bool CacheFileInUse(FileStamp& stamp) const;

    bool m_bUseCacheFile = false;
    std::map<std::wstring, std::wstring> m_cache;
    std::wstring m_strFile;
    mutable CriticalSection m_lock;
    std::vector<wchar_t> m_buffer;  // the read buffer, used only under m_lock
    SupportNumberSource m_supportSource = nullptr;
};

// ---- The program-wide entry points (on the application's table) ----

// The text of key; an empty section means "RESOURCESTRING". The default text never enters
// the result. An empty key shows kEmptyKeyMessage first (see the message-box seam).
std::wstring GetLangString(const std::wstring& key, const std::wstring& section = std::wstring(),
                           const std::wstring& defaultText = std::wstring());
// Replaces every element of keys, in place and in order, by its text; returns the count.
int TranslateKeys(std::vector<std::wstring>& keys, const std::wstring& section = std::wstring(),
                  const std::wstring& defaultText = std::wstring());
// The application title (string resource 0xE000, "Quenmark Pro" when the module has none).
// By value: worker threads call it.
std::wstring GetAppTitle();

// The language id 0..19: "LangID" under the product key's "LANG" sub-key of
// HKEY_LOCAL_MACHINE, replaced by the one of HKEY_CURRENT_USER; 20 or more gives 0. Read
// from the registry on every call.
int GetLanguageId();
// "LangCode" of the per-user "LANG" key ("en" when missing; the last value when the key
// cannot be opened). Read on every call.
std::wstring GetLanguageCode();
// The row of an id; English for an id outside the list.
const LanguageEntry& GetLanguageEntry(int id);
// The program's folder joined with the file name of the row of GetLanguageId.
std::wstring GetLanguageFilePath();

// ---- Language fonts ----

// Zeroes lf, then the current language's height, character set and face, weight 400 and
// ClearType quality.
void GetLanguageLogFont(LOGFONTW& lf);
// Width a control needs for text (the window's own text when empty) in font (the process's
// language font when null): the measured width + 9 when it exceeds width - 6, else width.
int CalcTextWidth(HWND wnd, const std::wstring& text, HFONT font, int width);
// CalcTextWidth with a font made from lf for the measurement.
int CreateLanguageFont(HWND wnd, const std::wstring& text, const LOGFONTW& lf, int width);

// ---- Seam: the message box of an empty key ----
// Real MessageBoxW by default; tests count the calls instead of showing a modal box.
using LangMessageBoxFn = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
LangMessageBoxFn SetLangMessageBox(LangMessageBoxFn fn);  // returns the previous one
