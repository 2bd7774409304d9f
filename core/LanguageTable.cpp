#include "core/LanguageTable.h"

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/RegistryKey.h"
#include "core/SysHelpers.h"
#include "core/UserLists.h"
#include "framework/Archive.h"
#include "framework/Strings.h"

// clang-format off
const LanguageEntry LanguageList[kLanguageCount] = {
    {L"en",   L"English",                                   L"eng_qpx.ini",                 "english",             L"Arial", -12, 1},
    {L"zhtw", L"\u4E2D\u6587\u7E41\u9AD4 (Chinese Traditional)", L"traditionalcn_qpx_zh-tw.ini", "chinese-traditional", L"Arial", -12, 136},
    {L"da",   L"Danske (Danish)",                           L"Danish_qpx.ini",              "danish",              L"Arial", -12, 1},
    {L"nl",   L"Nederlands (Dutch)",                        L"Dutch_qpx.ini",               "dutch",               L"Arial", -11, 1},
    {L"fr",   L"Fran\u00E7ais (French)",                    L"French_qpx.ini",              "french",              L"Arial", -12, 1},
    {L"de",   L"Deutsch (German)",                          L"German_qpx.ini",              "german",              L"Arial", -12, 1},
    {L"it",   L"Italiano (Italian)",                        L"Italian_qpx.ini",             "italian",             L"Arial", -12, 1},
    {L"ja",   L"\u65E5\u672C\u8A9E (Japanese)",             L"Japanese_qpx.ini",            "japanese",            L"Arial", -12, 128},
    {L"no",   L"Norsk (Norwegian)",                         L"Norwegian_qpx.ini",           "norwegian",           L"Arial", -12, 1},
    {L"ptbr", L"Portugu\u00EAs (Brasil)",                   L"Portuguese_qpx.ini",          "portuguese",          L"Arial", -12, 1},
    {L"es",   L"Espa\u00F1ol (Spanish)",                    L"spanish_qpx.ini",             "spanish",             L"Arial", -11, 1},
    {L"sv",   L"Svenska (Swedish)",                         L"swedish_qpx.ini",             "swedish",             L"Arial", -12, 1},
    {L"fi",   L"Suomi (Finnish)",                           L"Finnish_qpx_fi.ini",          "finnish",             L"Arial", -12, 1},
    {L"pt",   L"Portugu\u00EAs (Portugal)",                 L"portugese_qpx_pt.ini",        "portuguese",          L"Arial", -12, 1},
    {L"ru",   L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 (Russian)", L"russian_qpx_ru.ini", "russian",           L"Arial", -11, 204},
    {L"el",   L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC (Greek)", L"greek_qpx_el.ini", "greek",           L"Arial", -12, 161},
    {L"tr",   L"T\u00FCrk\u00E7e (Turkish)",                L"Turkish_qpx_tr.ini",          "turkish",             L"Arial", -12, 162},
    {L"pl",   L"Polski (Polish)",                           L"polish_qpx_pl.ini",           "polish",              L"Arial", -12, 238},
    {L"ko",   L"\uD55C\uAD6D\uC5B4(Korean)",                L"korean_qpx_ko.ini",           "korean",              L"Arial", -12, 129},
    {L"zhcn", L"\u7B80\u4F53\u4E2D\u6587 (Chinese Simplified)", L"Chinese_qpx.ini",         "chinese-simplified",  L"Arial", -12, 136},
};
// clang-format on

namespace {

constexpr UINT kAppTitleStringId = 0xE000;
// A cache file is a few hundred texts; anything far larger is not ours.
constexpr size_t kMaxCacheFileBytes = 64u * 1024u * 1024u;

int RealMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return MessageBoxW(owner, text, caption, type);
}

LangMessageBoxFn g_pfnMessageBox = &RealMessageBox;

bool IsSupportNumberKey(const std::wstring& key) {
    const std::wstring lower = ToLower(key);
    for (const wchar_t* k : kSupportNumberKeys)
        if (lower == k) return true;
    return false;
}

// FILETIME (100 ns since 1601) to seconds since 1970, as the archive's time value holds it.
int64_t FileTimeToUnixSeconds(const FILETIME& ft) {
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return static_cast<int64_t>(u.QuadPart / 10000000ULL) - 11644473600LL;
}

// The language row's value of "LangID" under root, when the LANG key opens and holds one.
bool ReadLanguageIdFrom(HKEY root, int& id) {
    const std::wstring path = GetProductSubKeyPath(kLanguageSubKey);
    CRegistryKey key(root);
    if (!key.Open(root, path, true)) {
        // Without write rights (HKEY_LOCAL_MACHINE for a standard user) the installer's
        // choice can still be read.
        key.SetAccess(KEY_READ);
        if (!key.Open(root, path, false)) return false;
    }
    DWORD value = 0;
    if (!key.ReadDword(kValueLangID, &value)) return false;
    id = value < static_cast<DWORD>(kLanguageCount) ? static_cast<int>(value) : kLanguageEnglish;
    return true;
}

}  // namespace

// ---- CLanguageTable

CLanguageTable::CLanguageTable() : m_buffer(kLangValueMaxChars + 1, L'\0') {}

std::wstring CLanguageTable::GetFile() const {
    ScopedLock lock(m_lock);
    return m_strFile;
}

size_t CLanguageTable::CachedCount() {
    ScopedLock lock(m_lock);
    return m_cache.size();
}

std::wstring CLanguageTable::ReadFromFile(const std::wstring& key, const std::wstring& section) {
    // An empty file name would make the system read win.ini.
    if (m_strFile.empty() || key.empty()) return std::wstring();
    m_buffer[0] = L'\0';
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", m_buffer.data(),
                                       static_cast<DWORD>(m_buffer.size()), m_strFile.c_str());
    if (n >= m_buffer.size()) n = static_cast<DWORD>(m_buffer.size() - 1);
    return std::wstring(m_buffer.data(), n);
}

std::wstring CLanguageTable::GetString(const std::wstring& key, const std::wstring& section, bool noCache) {
    ScopedLock lock(m_lock);
    const bool supportKey = IsSupportNumberKey(key);
    if (supportKey) noCache = true;
    // The cache is keyed by the key alone, and a dialog's own section may give a key of the
    // main section another text ("IDCANCEL" is "Stop" on the progress page): only texts of
    // the main section are cached, so neither ever shows the other's.
    if (section != kLangSection) noCache = true;
    if (!noCache) {
        auto it = m_cache.find(key);
        if (it != m_cache.end() && !it->second.empty()) return it->second;
    }
    std::wstring text = ReadFromFile(key, section);
    if (!text.empty() && text[0] == L'"') text[0] = L' ';
    if (!text.empty()) {
        ReplaceAll(text, L"\\n", L"\n");
        ReplaceAll(text, L"\\t", L"\t");
        ReplaceAll(text, L"\\r", L"\r");
        ReplaceAll(text, L"\\\\", L"\\");
    }
    text = TrimLeft(TrimRight(text));
    if (supportKey && m_supportSource) {
        const SupportNumbers numbers = m_supportSource();
        if (numbers.languageId == kLanguageEnglish) {
            if (!numbers.telNo.empty()) ReplaceAll(text, kSupportNumberPlaceholder, numbers.telNo);
        } else if (numbers.languageId == kLanguageSpanish) {
            if (!numbers.telNoSpain.empty()) ReplaceAll(text, kSupportNumberPlaceholder, numbers.telNoSpain);
        } else {
            text.clear();
        }
    }
    if (!noCache) m_cache[key] = text;
    return text;
}

void CLanguageTable::SetFile(bool useCacheFile, const std::wstring& path) {
    {
        ScopedLock lock(m_lock);
        m_strFile = path;
        m_bUseCacheFile = useCacheFile;
        if (!useCacheFile) return;
        m_cache.clear();
    }
    LoadCache();
}

bool CLanguageTable::CacheFileInUse(FileStamp& stamp) const {
    if (!m_bUseCacheFile || m_strFile.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(m_strFile.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.time = FileTimeToUnixSeconds(data.ftLastWriteTime);
    return true;
}

std::wstring CLanguageTable::GetCacheFilePath() const {
    std::wstring file;
    {
        ScopedLock lock(m_lock);
        file = m_strFile;
    }
    size_t slash = file.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    if (name.empty()) return std::wstring();
    return GetUserDataFilePath(name + L".dat");
}

void CLanguageTable::LoadCache() {
    try {
        const std::wstring cachePath = GetCacheFilePath();
        ScopedLock lock(m_lock);
        FileStamp stamp;
        if (!CacheFileInUse(stamp) || cachePath.empty() || !FileExists(cachePath)) return;
        ArchiveReader ar;
        std::wstring storedPath;
        FileStamp stored;
        if (!ar.LoadFromFile(cachePath, kMaxCacheFileBytes) || !ar.ReadString(storedPath) ||
            !ar.ReadUInt64(stored.size) || !ar.ReadTime(stored.time))
            return;
        if (!EqualsNoCase(storedPath, m_strFile) || stored.size != stamp.size || stored.time != stamp.time) return;
        // A damaged map is dropped whole: the language file itself is the source of every
        // text, so nothing is lost by reading it again.
        std::map<std::wstring, std::wstring> entries;
        if (!ar.ReadStringMap(entries)) return;
        for (auto& kv : entries) m_cache[kv.first] = std::move(kv.second);
    } catch (...) {
        // Out of memory: the cache keeps what it had.
    }
}

void CLanguageTable::SaveCache() {
    try {
        const std::wstring cachePath = GetCacheFilePath();
        ScopedLock lock(m_lock);
        FileStamp stamp;
        if (!CacheFileInUse(stamp) || cachePath.empty()) return;
        ArchiveWriter ar;
        ar.WriteString(m_strFile);
        ar.WriteUInt64(stamp.size);
        ar.WriteTime(stamp.time);
        ar.WriteStringMap(m_cache);
        WriteFileReplacing(cachePath, ar.Bytes());
    } catch (...) {
        // Not writing the cache costs only the file reads of the next start.
    }
}

// ---- program-wide entry points

LangMessageBoxFn SetLangMessageBox(LangMessageBoxFn fn) {
    LangMessageBoxFn old = g_pfnMessageBox;
    g_pfnMessageBox = fn ? fn : &RealMessageBox;
    return old;
}

std::wstring GetLangString(const std::wstring& key, const std::wstring& section, const std::wstring& defaultText) {
    if (key.empty()) g_pfnMessageBox(nullptr, kEmptyKeyMessage, kAppTitle, MB_OK | MB_ICONERROR);
    return GetApp().m_LanguageTable.GetString(key, section.empty() ? std::wstring(kLangSection) : section, false);
}

int TranslateKeys(std::vector<std::wstring>& keys, const std::wstring& section, const std::wstring& defaultText) {
    std::vector<std::wstring> texts;
    texts.reserve(keys.size());
    for (const auto& key : keys) texts.push_back(GetLangString(key, section, defaultText));
    keys.clear();
    keys.insert(keys.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    return static_cast<int>(keys.size());
}

std::wstring GetAppTitle() {
    const wchar_t* text = nullptr;
    int n = LoadStringW(GetModuleHandleW(nullptr), kAppTitleStringId, reinterpret_cast<LPWSTR>(&text), 0);
    if (n > 0 && text) return std::wstring(text, static_cast<size_t>(n));
    return kAppTitle;
}

int GetLanguageId() {
    int id = kLanguageEnglish;
    ReadLanguageIdFrom(HKEY_LOCAL_MACHINE, id);
    ReadLanguageIdFrom(HKEY_CURRENT_USER, id);
    return id;
}

std::wstring GetLanguageCode() {
    // Several threads hand the code to pages and addresses; the lock keeps the string whole.
    static CriticalSection* lockObject = new CriticalSection();
    static std::wstring* code = new std::wstring(L"en");
    CRegistryKey key(HKEY_CURRENT_USER);
    bool opened = key.Open(HKEY_CURRENT_USER, GetProductSubKeyPath(kLanguageSubKey), true);
    std::wstring stored;
    bool found = opened && key.ValueExists(kValueLangCode) && key.ReadString(kValueLangCode, stored);
    ScopedLock lock(*lockObject);
    if (opened) *code = found ? stored : std::wstring(L"en");
    return *code;
}

const LanguageEntry& GetLanguageEntry(int id) {
    if (id < 0 || id >= kLanguageCount) id = kLanguageEnglish;
    return LanguageList[id];
}

std::wstring GetLanguageFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) break;
        if (buffer.size() >= 32768) return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
    std::wstring folder(buffer.data());
    size_t slash = folder.find_last_of(L'\\');
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    JoinPath(folder, GetLanguageEntry(GetLanguageId()).fileName);
    return folder;
}

// ---- language fonts

void GetLanguageLogFont(LOGFONTW& lf) {
    ZeroMemory(&lf, sizeof(lf));
    const LanguageEntry& row = GetLanguageEntry(GetLanguageId());
    lf.lfHeight = row.fontHeight;
    lf.lfCharSet = row.charSet;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, row.faceName, LF_FACESIZE);
}

int CalcTextWidth(HWND wnd, const std::wstring& text, HFONT font, int width) {
    // Made on first use and kept for the whole process.
    static UniqueFont* languageFont = [] {
        LOGFONTW lf;
        GetLanguageLogFont(lf);
        return new UniqueFont(CreateFontIndirectW(&lf));
    }();
    WindowDc dc(wnd);
    if (!dc) return width;
    std::wstring measured = text;
    if (measured.empty() && wnd) {
        int len = GetWindowTextLengthW(wnd);
        if (len > 0) {
            std::vector<wchar_t> buf(static_cast<size_t>(len) + 1);
            int got = GetWindowTextW(wnd, buf.data(), len + 1);
            measured.assign(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
        }
    }
    RECT rc{};
    {
        SelectObjectScope select(dc.Get(), font ? font : languageFont->Get());
        DrawTextW(dc.Get(), measured.c_str(), static_cast<int>(measured.size()), &rc,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    }
    int textWidth = rc.right - rc.left;
    return textWidth > width - 6 ? textWidth + 9 : width;
}

int CreateLanguageFont(HWND wnd, const std::wstring& text, const LOGFONTW& lf, int width) {
    UniqueFont font(CreateFontIndirectW(&lf));
    return CalcTextWidth(wnd, text, font.Get(), width);
}
