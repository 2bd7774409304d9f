#include "scan/FileReference.h"

#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <unordered_set>
#include <vector>

#include "core/AppSettings.h"
#include "core/SysHelpers.h"
#include "framework/Strings.h"
#include "scan/Category.h"
#include "scan/ProtectedLists.h"

namespace {

// The shell path functions take texts of at most MAX_PATH characters with the terminator;
// a text that does not fit is never handed to them.
constexpr size_t kShellPathLimit = MAX_PATH;
// Room for an environment expansion of the work text.
constexpr DWORD kExpandChars = 2048;
// Room GetLogicalDriveStringsW is given for the drive roots.
constexpr DWORD kDriveListChars = 2048;
// Room for what SearchPathW finds.
constexpr DWORD kSearchPathChars = 1039;
// Room for the results of PathFindOnPathW and PathSearchAndQualifyW: a folder of the search
// path or the current folder joined with a text that fits kShellPathLimit.
constexpr size_t kQualifiedPathChars = 3 * MAX_PATH;
// Work texts from this length on are too long to be a path the system can open.
constexpr size_t kLongPathMin = MAX_PATH;
// Above this length the text is judged by the drive test alone.
constexpr size_t kVeryLongPathMin = 1040;
// How deep a rundll32 command may name another rundll32 command before the rest counts as
// present: registry text any program can write must not be able to exhaust the stack.
constexpr int kMaxRundllDepth = 4;

struct Options {
    bool testProtectedPaths;
    bool testProtectedWords;
    bool passThrough;
    bool keepOwnView;
    bool noSystem32Twin;
    bool testArguments;
    bool testNetworkPaths;
};

enum class Verdict { Present, PresentCached, Missing };
// A stop request answers present and never stores a guess.
constexpr Verdict kOnStop = Verdict::Present;

// Texts found present; the program never empties it, so a text found once stays present for
// the rest of the run whatever a later caller's options are.
std::unordered_set<std::wstring>& FileReferenceCache() {
    static std::unordered_set<std::wstring> cache;
    return cache;
}

// Drive roots separated by "#", filled on first use and never refreshed.
std::wstring& LogicalDriveList() {
    static std::wstring list;
    return list;
}

thread_local int t_rundllDepth = 0;

class RundllDepthGuard {
public:
    RundllDepthGuard() { ++t_rundllDepth; }
    ~RundllDepthGuard() { --t_rundllDepth; }
    RundllDepthGuard(const RundllDepthGuard&) = delete;
    RundllDepthGuard& operator=(const RundllDepthGuard&) = delete;
};

bool Has(const std::wstring& text, const wchar_t* needle) { return text.find(needle) != std::wstring::npos; }
bool Has(const std::wstring& text, wchar_t c) { return text.find(c) != std::wstring::npos; }
bool BeginsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool FitsShellPath(const std::wstring& path) { return path.size() < kShellPathLimit; }

// PathFileExistsW. A text the shell functions cannot take (a name joined to a folder, a twin
// or an expansion can outgrow them) is a doubt, and a doubt counts as there.
bool PathExists(const std::wstring& path) { return !FitsShellPath(path) || PathFileExistsW(path.c_str()) != FALSE; }

// PathIsNetworkPathW looks at the start of the path only (a UNC prefix or a network drive),
// so a long text is asked about through its beginning.
bool IsNetworkPath(const std::wstring& path) {
    std::wstring head = path.substr(0, kShellPathLimit - 1);
    return PathIsNetworkPathW(head.c_str()) != FALSE;
}

// PathGetArgsW of a text that fits the shell functions.
std::wstring GetArgs(const std::wstring& text) {
    if (!FitsShellPath(text)) return std::wstring();
    return std::wstring(PathGetArgsW(text.c_str()));
}

// PathFindOnPathW of a copy with the default folders; found holds the found path.
bool FindOnPath(const std::wstring& name, std::wstring& found) {
    if (name.empty() || !FitsShellPath(name)) return false;
    std::vector<wchar_t> buffer(kQualifiedPathChars, L'\0');
    std::copy(name.begin(), name.end(), buffer.begin());
    if (!PathFindOnPathW(buffer.data(), nullptr)) return false;
    buffer.back() = L'\0';
    found = buffer.data();
    return true;
}

// ExpandEnvironmentStringsW into room for kExpandChars characters; false when it fails or
// does not fit.
bool ExpandInto(const std::wstring& text, std::wstring& out) {
    std::vector<wchar_t> buffer(kExpandChars, L'\0');
    DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), kExpandChars);
    if (n == 0 || n >= kExpandChars) return false;
    out = buffer.data();
    return true;
}

bool HasVariable(const std::wstring& text) {
    size_t first = text.find(L'%');
    return first != std::wstring::npos && text.find(L'%', first + 1) != std::wstring::npos;
}

// A "%" followed by two hexadecimal digits, as URLs escape characters.
bool HasUrlEscape(const std::wstring& text) {
    for (size_t at = text.find(L'%'); at != std::wstring::npos && at + 2 < text.size(); at = text.find(L'%', at + 1))
        if (iswxdigit(text[at + 1]) && iswxdigit(text[at + 2])) return true;
    return false;
}

bool IsStopped(const CCategory* pCategory) { return pCategory != nullptr && pCategory->IsStopped(); }

std::wstring SystemFolderOf(const CCategory* pCategory) {
    if (pCategory != nullptr) return pCategory->m_strSystemFolder;
    wchar_t buffer[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return std::wstring(buffer) + L"\\";
}

void RememberPresent(const std::wstring& text) noexcept {
    try {
        FileReferenceCache().insert(text);
    } catch (...) {
        // Without memory the text is simply tested again next time.
    }
}

bool RealIsFileProtected(const std::wstring& path) {
    using SfcIsFileProtectedFn = BOOL(WINAPI*)(HANDLE, LPCWSTR);
    static SfcIsFileProtectedFn fn = [] {
        HMODULE module = LoadLibraryW(L"sfc.dll");
        return module ? reinterpret_cast<SfcIsFileProtectedFn>(
                            reinterpret_cast<void*>(GetProcAddress(module, "SfcIsFileProtected")))
                      : nullptr;
    }();
    return fn != nullptr && fn(nullptr, path.c_str()) != FALSE;
}

UINT RealGetDriveType(const std::wstring& root) { return GetDriveTypeW(root.c_str()); }

Verdict Decide(bool present) { return present ? Verdict::Present : Verdict::Missing; }

bool TestRundll(CCategory* pCategory, const std::wstring& strText, const Options& o);
Verdict TestRootedPath(CCategory* pCategory, const std::wstring& work, const CSplitPath& split, const Options& o);
Verdict TestRelativePath(CCategory* pCategory, std::wstring work, const CSplitPath& split, const Options& o);

// Steps of the test after the cache lookup. Every exit is present unless the file is
// definitely gone.
Verdict TestReference(CCategory* pCategory, const std::wstring& strText, const Options& o) {
    std::wstring work = ToLower(Trim(strText));
    if (work.size() >= kLongPathMin) return Verdict::PresentCached;  // beyond what the system opens
    if (PathExists(work)) return Verdict::PresentCached;
    if (work.size() < 4) return Verdict::PresentCached;

    // Assembly identities ("name, version=..., type=...") are no file names.
    int identityParts = 0;
    for (const wchar_t* part : {L"type=", L"version=", L"token=", L"architecture="})
        if (Has(work, part)) ++identityParts;
    if (identityParts >= 2) {
        if (PathIsFileSpecW(work.c_str()) || !IsCharAlphaW(work[0]) || identityParts > 2)
            return Verdict::PresentCached;
        if (std::count(work.begin(), work.end(), L'.') > 4) return Verdict::PresentCached;
    }

    size_t rundll = work.find(L"rundll32");
    if (IsStopped(pCategory)) return kOnStop;
    if (rundll == 0 || (rundll == 1 && work[0] == L'"')) {
        const bool present = TestRundll(pCategory, strText, o);
        // Arguments skipped because of a stop answered present: that is no answer to keep.
        if (IsStopped(pCategory)) return kOnStop;
        return present ? Verdict::PresentCached : Verdict::Missing;
    }

    size_t scheme = work.find(L"://");
    if (scheme != std::wstring::npos && scheme >= 3 && scheme <= 6) {
        std::wstring name = ToLower(strText.substr(0, scheme));
        if (name != L"res" && name != L"file") return Verdict::PresentCached;
        work.erase(0, scheme + 3);
        work.erase(0, std::min(work.find_first_not_of(L'/'), work.size()));
        std::replace(work.begin(), work.end(), L'/', L'\\');
        // An escaped character ("%20" for a blank) makes the text no plain local path.
        if (HasUrlEscape(work)) return Verdict::PresentCached;
    }

    if (Has(work, L';')) return Verdict::PresentCached;
    if (IsStopped(pCategory)) return kOnStop;

    size_t star = work.find(L'*');
    if (star != std::wstring::npos) {
        size_t tail = work.find(L"\\*");
        if (tail == std::wstring::npos) tail = work.find(L"/*");
        if (tail != std::wstring::npos && tail + 2 == work.size()) work.pop_back();
        if (work.find(L'\\', star + 1) != std::wstring::npos || work.find(L'*', star + 1) != std::wstring::npos ||
            Has(work, L'?') || Has(work, L"\\*\\"))
            return Verdict::PresentCached;
    }

    if (IsStopped(pCategory)) return kOnStop;
    if (work.size() >= 2 && work[0] == L'@' && (work[1] == L'%' || IsCharAlphaW(work[1]))) work.erase(0, 1);

    if (!o.testNetworkPaths) {
        if (IsStopped(pCategory)) return kOnStop;
        if (IsNetworkPath(work)) return Verdict::PresentCached;
    }

    if (IsStopped(pCategory)) return kOnStop;
    if (o.testProtectedWords && ContainsProtectedWord(work)) return Verdict::PresentCached;

    if (o.testArguments) {
        std::wstring args = work;
        for (;;) {
            if (IsStopped(pCategory)) return kOnStop;
            args = GetArgs(args);
            if (args.empty()) break;
            int t = TestPathOnDrives(args);
            if (t == 0 || t == 1) continue;
            bool isProtected = IsSfcProtectedFile(args);
            MakeLower(args);
            if (args.find(L".exe", 1) != std::wstring::npos || !Has(args, L' ')) {
                if (!isProtected) return Verdict::Missing;
            }
        }

        if (IsStopped(pCategory)) return kOnStop;
        size_t q = work.find(L'"');
        bool quotedPart = q != std::wstring::npos;
        if (q == 0) {
            size_t closing = work.find(L'"', 1);
            q = closing == std::wstring::npos ? std::wstring::npos : work.find(L'"', closing + 1);
            quotedPart = q != std::wstring::npos;
        }
        if (IsStopped(pCategory)) return kOnStop;
        if (quotedPart) {
            size_t e = work.find(L'"', q + 1);
            if (e != std::wstring::npos) {
                std::wstring inner = work.substr(q + 1, e - q - 1);
                int t = TestPathOnDrives(inner);
                if (t == 0 || t == 1) return Verdict::Present;
                if (t == -1) return IsSfcProtectedFile(inner) ? Verdict::PresentCached : Verdict::Missing;
            }
        }
    } else {
        for (const wchar_t* ext : {L".exe", L".dll", L".ocx", L".ax", L".sys"})
            if (CutAfterProgramExtension(work, ext)) break;
    }

    if (!work.empty() && work[0] == L'"') {
        if (work.find(L'"', 1) == std::wstring::npos) return Verdict::PresentCached;
        std::replace(work.begin(), work.end(), L'"', L' ');
    }
    work = Trim(work);
    if (work.empty()) return Verdict::PresentCached;  // nothing left that could name a file

    if (IsStopped(pCategory)) return kOnStop;
    if (o.testProtectedPaths && !IsPathAllowed(work)) return Verdict::PresentCached;

    if (IsStopped(pCategory)) return kOnStop;
    if (HasVariable(work)) {
        std::wstring expanded;
        if (ExpandInto(work, expanded)) work = ToLower(expanded);
        // A variable this process cannot expand (not set here, or too long) leaves the file
        // unknown: Windows may well expand it for the program that uses the entry.
        if (HasVariable(work)) return Verdict::PresentCached;
    }

    if (BeginsWith(work, L"rundll32")) {
        size_t blank = work.find(L' ', 7);
        if (blank != std::wstring::npos) {
            work = TrimLeft(work.substr(blank));
            size_t comma = work.find(L',');
            if (comma != std::wstring::npos) work.resize(comma);
            if (PathExists(work)) return Verdict::PresentCached;
        }
    }

    if (IsStopped(pCategory)) return kOnStop;
    MakeLower(work);
    const size_t length = work.size();
    if (length >= kVeryLongPathMin) {
        if (std::count(work.begin(), work.end(), L'\\') < 2 || IsNetworkPath(work)) return Verdict::PresentCached;
        return TestPathOnDrives(work) == -1 ? Verdict::Missing : Verdict::PresentCached;
    }
    if (length >= kLongPathMin) return Verdict::PresentCached;

    if (IsStopped(pCategory)) return kOnStop;
    const CSplitPath split(work);
    return Has(work, L":\\") ? TestRootedPath(pCategory, work, split, o) : TestRelativePath(pCategory, work, split, o);
}

// A path with a drive or another root (":\").
Verdict TestRootedPath(CCategory* pCategory, const std::wstring& work, const CSplitPath& split, const Options& o) {
    if (!split.m_strDrive.empty() && SetChkREmovableMedia != 0 &&
        GetFileReferenceSystemCalls().GetDriveType(split.m_strDrive + L"\\") != DRIVE_FIXED)
        return Verdict::PresentCached;
    if (PathExists(work)) return Verdict::PresentCached;
    if (IsStopped(pCategory)) return kOnStop;
    std::wstring found;
    if (FindOnPath(work, found)) return Verdict::PresentCached;

    const bool wow64 = IsWow64();
    bool keepOwnView = o.keepOwnView;
    if (wow64 && keepOwnView && Has(work, L"program files")) keepOwnView = false;
    int t = (wow64 && !keepOwnView) ? TestSystemFolderVariant(work, o.noSystem32Twin) : TestPathOnDrives(work);
    if (IsStopped(pCategory)) return kOnStop;

    if (t == -1) return IsSfcProtectedFile(work) ? Verdict::PresentCached : Verdict::Missing;
    if (t != 0) return Verdict::PresentCached;
    if (!Has(work, L'.')) {
        if (PathExists(work) || PathExists(work + L".exe") || Has(work, L"\\system32"))
            return Verdict::PresentCached;
    }
    if (IsStopped(pCategory)) return kOnStop;
    return Decide(PathExists(work) || IsSfcProtectedFile(work));
}

// Bare names and relative paths: the search path, the registered application paths and the
// system folders of both views.
Verdict TestRelativePath(CCategory* pCategory, std::wstring work, const CSplitPath& split, const Options& o) {
    if (IsStopped(pCategory)) return kOnStop;
    std::wstring found;
    if (FindOnPath(work, found)) return Decide(PathExists(found) || IsSfcProtectedFile(found));

    if (IsStopped(pCategory)) return kOnStop;
    {
        std::vector<wchar_t> buffer(kSearchPathChars, L'\0');
        const wchar_t* ext = split.m_strExtension.empty() ? nullptr : split.m_strExtension.c_str();
        if (!split.m_strName.empty() &&
            SearchPathW(nullptr, split.m_strName.c_str(), ext, kSearchPathChars, buffer.data(), nullptr) > 0)
            return Verdict::PresentCached;
    }

    bool programName = Has(work, L".dll") || Has(work, L".ocx") || Has(work, L".exe") || Has(work, L".ax");
    if (programName && !Has(work, L':')) {
        size_t backslashes = std::count(work.begin(), work.end(), L'\\');
        if (backslashes >= 2) return Verdict::PresentCached;
        if (backslashes == 1) {
            size_t pos = work.find(L'\\');
            work = pos + 1 < work.size() ? work.substr(pos + 1) : std::wstring(L"\\");
        }

        if (Has(work, L'/')) {
            if (IsStopped(pCategory)) return kOnStop;
            std::vector<wchar_t> buffer(kQualifiedPathChars, L'\0');
            if (PathSearchAndQualifyW(work.c_str(), buffer.data(), static_cast<UINT>(buffer.size()))) {
                buffer.back() = L'\0';
                std::wstring qualified = buffer.data();
                int t = TestPathOnDrives(qualified);
                return Decide(t == 0 || t == 1 || IsSfcProtectedFile(qualified));
            }
        }

        std::wstring name = work;
        if (!split.m_strExtension.empty()) {
            CSplitPath again(work);
            std::wstring ext = again.m_strExtension;
            size_t blank = ext.find(L' ');
            if (blank != std::wstring::npos) ext.resize(blank);
            size_t at = ext.empty() ? std::wstring::npos : work.find(ext);
            if (at != std::wstring::npos) name = work.substr(0, at + ext.size());
        }
        name = Trim(name);
        if (IsStopped(pCategory)) return kOnStop;

        if (FindInAppPaths(name)) return Verdict::PresentCached;

        std::wstring joined = SystemFolderOf(pCategory);
        JoinPath(joined, name);
        if (!PathExists(joined)) {
            if (IsWow64()) {
                joined = GetSysWow64Folder();
                JoinPath(joined, name);
                if (PathExists(joined) || IsSfcProtectedFile(joined)) return Verdict::PresentCached;
            }
            if (FindOnPath(name, found)) return Decide(PathExists(found) || IsSfcProtectedFile(found));
            return Decide(PathExists(joined) || IsSfcProtectedFile(joined));
        }
    }

    if (IsStopped(pCategory)) return kOnStop;
    if (!o.testNetworkPaths || !IsNetworkPath(work)) return Verdict::PresentCached;
    return Decide(PathExists(work) || IsSfcProtectedFile(work));
}

// Where in text the rooted path that tail (an end of text) begins with ends, when that path,
// taken up to a blank or to the end, exists; 0 when it begins none.
size_t EndOfExistingPath(const std::wstring& text, const std::wstring& tail) {
    const size_t first = tail.find_first_not_of(L' ');
    if (first == std::wstring::npos || tail.compare(first + 1, 2, L":\\") != 0) return 0;
    for (size_t end = tail.size(); end != std::wstring::npos && end > first; end = tail.rfind(L' ', end - 1)) {
        if (PathExists(tail.substr(first, end - first))) return text.size() - tail.size() + end;
    }
    return 0;
}

bool TestRundll(CCategory* pCategory, const std::wstring& strText, const Options& o) {
    if (t_rundllDepth >= kMaxRundllDepth) return true;
    RundllDepthGuard depth;

    std::wstring text = TrimLeft(strText);
    if (text.size() <= 10) return true;
    std::wstring head = TrimLeft(ToLower(text.substr(0, 9)));
    size_t r = head.find(L"rundll32");
    if (r == std::wstring::npos) return true;
    if (r == 1 && head[0] != L'"') return true;

    const size_t room = std::max<size_t>(8 * text.size(), kExpandChars);
    std::vector<wchar_t> buffer(room, L'\0');
    DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(room));
    buffer.back() = L'\0';
    if (n > 0 && n <= room) text = buffer.data();
    if (!FitsShellPath(text)) return true;

    std::vector<std::wstring> tails;
    for (std::wstring rest = GetArgs(text); !rest.empty(); rest = GetArgs(rest)) tails.push_back(rest);

    // The arguments are split at every blank, so a path with blanks also yields its pieces
    // ("tools\run me.exe" of "c:\my tools\run me.exe"); text before coveredEnd belongs to a
    // path already found whole, and its pieces are no references of their own.
    size_t coveredEnd = 0;
    for (const std::wstring& raw : tails) {
        if (text.size() - raw.size() < coveredEnd) continue;
        coveredEnd = std::max(coveredEnd, EndOfExistingPath(text, raw));
        std::wstring tail = Trim(ToLower(raw));
        if (Has(tail, L"rundll32")) {
            tail = GetArgs(tail);
            if (tail.empty()) continue;
        }
        if (!IsFileReferenceMissing(pCategory, tail, o.testProtectedPaths, o.testProtectedWords, o.passThrough,
                                    o.keepOwnView, o.noSystem32Twin, o.testArguments, o.testNetworkPaths))
            continue;

        // The library is missing; the command may still name its file after the entry point
        // ("rundll32 lib,Entry C:\path\file.ext,-1").
        size_t e = text.find(L',');
        if (e == std::wstring::npos) return false;
        size_t b = text.find(L' ', e + 1);
        if (b == std::wstring::npos) return false;
        size_t k = text.find(L',', e + 1);
        if (k == std::wstring::npos) {
            k = text.find(L'-', b);
            if (k == std::wstring::npos) return false;
        }
        if (k <= b) return false;
        return PathExists(Trim(text.substr(b, k - b)));
    }
    return true;
}

}  // namespace

void CSplitPath::Split(const std::wstring& path) {
    m_strDrive.clear();
    m_strDirectory.clear();
    m_strName.clear();
    m_strExtension.clear();

    size_t pos = 0;
    if (path.size() >= 2 && path[1] == L':') {
        m_strDrive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSeparator = path.find_last_of(L"\\/");
    if (lastSeparator != std::wstring::npos && lastSeparator >= pos) {
        m_strDirectory = path.substr(pos, lastSeparator + 1 - pos);
        pos = lastSeparator + 1;
    }
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot >= pos) {
        m_strName = path.substr(pos, dot - pos);
        m_strExtension = path.substr(dot);
    } else {
        m_strName = path.substr(pos);
    }
}

bool IsFileReferenceMissing(CCategory* pCategory, const std::wstring& strText, bool bTestProtectedPaths,
                            bool bTestProtectedWords, bool bPassThrough, bool bKeepOwnView, bool bNoSystem32Twin,
                            bool bTestArguments, bool bTestNetworkPaths) {
    if (strText.size() < 4) return false;
    if (BeginsWith(strText, L".\\")) return false;
    if (IsStopped(pCategory)) return false;
    try {
        if (FileReferenceCache().count(strText) != 0) return false;
        const Options options{bTestProtectedPaths, bTestProtectedWords, bPassThrough, bKeepOwnView,
                              bNoSystem32Twin,     bTestArguments,      bTestNetworkPaths};
        Verdict verdict = TestReference(pCategory, strText, options);
        if (verdict == Verdict::PresentCached) RememberPresent(strText);
        return verdict == Verdict::Missing;
    } catch (...) {
        RememberPresent(strText);
        return false;
    }
}

bool TestRundllCommand(CCategory* pCategory, const std::wstring& strText, bool bTestProtectedPaths,
                       bool bTestProtectedWords, bool bPassThrough, bool bKeepOwnView, bool bNoSystem32Twin,
                       bool bTestArguments, bool bTestNetworkPaths) {
    try {
        const Options options{bTestProtectedPaths, bTestProtectedWords, bPassThrough, bKeepOwnView,
                              bNoSystem32Twin,     bTestArguments,      bTestNetworkPaths};
        return TestRundll(pCategory, strText, options);
    } catch (...) {
        return true;
    }
}

std::wstring CommandLineToPath(std::wstring strCommand) {
    std::wstring result = Trim(strCommand);
    const bool quoted = !result.empty() && result[0] == L'"';
    while (!result.empty() && result[0] == L'"') result.erase(0, 1);
    if (result.empty()) return result;
    if (result.back() == L'"') result.pop_back();
    // The closing quote ends a quoted path: a quote is never part of a file name, and left in
    // it hides a folder or a program named without ".exe" from the file test.
    if (quoted) {
        size_t closing = result.find(L'"');
        if (closing != std::wstring::npos) result.resize(closing);
    }

    size_t quote = result.find(L" \"");
    if (quote != std::wstring::npos) result.resize(quote);

    for (const wchar_t* ext : {L".exe", L".dll", L".ocx"}) {
        size_t at = result.find(ext);
        if (at == std::wstring::npos) at = result.find(ToUpper(ext));
        if (at != std::wstring::npos) {
            result.resize(at + wcslen(ext));
            break;
        }
    }

    size_t flag = result.find(L" /");
    if (flag != std::wstring::npos) result.resize(flag);

    size_t comma = result.find(L',');
    if (comma != std::wstring::npos) {
        MakeLower(result);
        std::wstring ext = ToLower(CSplitPath(result).m_strExtension);
        if (ext.size() > 1) {
            size_t e = result.find(ext);
            if (e != std::wstring::npos && e > comma) {
                size_t next = result.find(L',', e);
                if (next != std::wstring::npos) result.resize(next);
            } else {
                result.resize(comma);
            }
        }
    }

    size_t blank = result.find(L' ');
    if (blank != std::wstring::npos) {
        size_t backslash = result.find(L'\\');
        if (backslash == std::wstring::npos || backslash > blank) {
            result.resize(blank);
            result = Trim(result);
        }
    }

    if (HasVariable(result)) {
        std::wstring expanded;
        if (ExpandInto(result, expanded)) result = expanded;
    }
    return result;
}

int GetPathKind(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

bool IsExistingFolder(const std::wstring& path) { return GetPathKind(path) == 0; }

int TestPathOnDrives(const std::wstring& path) {
    try {
        if (path.empty() || GetPathKind(path) == 1) return 1;
    } catch (...) {
        return 1;
    }
    try {
        std::wstring& drives = LogicalDriveList();
        if (drives.empty()) {
            std::vector<wchar_t> buffer(kDriveListChars, L'\0');
            DWORD n = GetLogicalDriveStringsW(kDriveListChars, buffer.data());
            if (n > 0 && n < kDriveListChars) {
                std::replace(buffer.begin(), buffer.begin() + n, L'\0', L'#');
                drives.assign(buffer.data(), n);
            }
        }
        const std::wstring work = ToUpper(path);
        int answer = 0;
        size_t start = 0;
        while (start < drives.size()) {
            size_t end = drives.find(L'#', start);
            if (end == std::wstring::npos) end = drives.size();
            const std::wstring root = drives.substr(start, end - start);
            start = end + 1;
            if (root.empty()) continue;
            size_t p = work.find(root);
            if (p == std::wstring::npos) continue;

            answer = -1;
            const std::wstring candidate = work.substr(p);
            int kind = GetPathKind(candidate);
            if (kind == 1) return 1;
            if (kind == 0) return 0;
            // A program followed by unquoted arguments: the longest prefix that is a file.
            for (size_t len = candidate.size(); len >= 1; --len) {
                std::wstring prefix = candidate.substr(0, len);
                if (GetPathKind(prefix) == 1 && !IsDeviceName(prefix)) return 1;
            }
            size_t dot = candidate.find(L'.');
            if (dot == std::wstring::npos) return 0;
            const std::wstring window = candidate.size() > 3 ? candidate.substr(3, dot) : std::wstring();
            for (wchar_t c : window)
                if (c < 32 || wcschr(L"*?><:|", c) != nullptr) return 0;
        }
        return answer;
    } catch (...) {
        return 0;
    }
}

bool IsDeviceName(const std::wstring& path) {
    static const wchar_t* const kDeviceNameList[] = {L"\\CON",  L"\\PRN",  L"\\AUX",  L"\\CLOCK$",
                                                     L"\\NUL",  L"\\COM1", L"\\LPT1", L"\\LPT2",
                                                     L"\\LPT3", L"\\COM2", L"\\COM3", L"\\COM4"};
    if (path.size() <= 4) return false;
    const std::wstring upper = ToUpper(path);
    for (const wchar_t* device : kDeviceNameList) {
        size_t len = wcslen(device);
        if (upper.size() >= len && upper.compare(upper.size() - len, len, device) == 0) return true;
    }
    return false;
}

int TestSystemFolderVariant(const std::wstring& path, bool bNoSystem32Twin) {
    const std::wstring work = ToLower(path);
    std::wstring twin;
    auto makeTwin = [&](const wchar_t* from, const wchar_t* to) {
        if (!Has(work, from)) return false;
        twin = work;
        ReplaceAll(twin, from, to);
        return true;
    };
    bool made = false;
    if (!bNoSystem32Twin)
        made = makeTwin(L"\\syswow64\\", L"\\system32\\") || makeTwin(L"\\system32\\", L"\\syswow64\\");
    if (!made)
        made = makeTwin(L"\\program files (x86)\\", L"\\program files\\") ||
               makeTwin(L"\\program files\\", L"\\program files (x86)\\");
    if (!made) return TestPathOnDrives(work);

    int t = TestPathOnDrives(twin);
    if (t < 0) return TestPathOnDrives(work);
    if (t > 0) return t;
    return PathExists(twin) ? 1 : 0;
}

bool FindInAppPaths(std::wstring& name) {
    if (Has(name, L'\\')) {
        CSplitPath split(name);
        name = split.m_strName + split.m_strExtension;
        if (name.empty()) return true;
    }
    std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    JoinPath(key, name);

    using Reader = bool (*)(HKEY, const std::wstring&, const std::wstring&, std::wstring&);
    std::vector<Reader> readers;
    if (IsWow64()) {
        readers = {&CCategory::ReadStringValue32, &CCategory::ReadStringValue64};
    } else {
        readers = {&CCategory::ReadStringValue};
    }
    for (Reader read : readers) {
        for (const wchar_t* valueName : {L"", L"Path"}) {
            std::wstring text;
            if (!read(HKEY_LOCAL_MACHINE, key, valueName, text) || text.empty()) continue;
            // A registered text with a variable or quotes is no plain path: Windows expands and
            // unquotes it for the program, in the program's view, so it counts as found.
            if (PathExists(text) || IsSfcProtectedFile(text) || HasVariable(text) || Has(text, L'"')) {
                name = text;
                return true;
            }
        }
    }
    return false;
}

bool ContainsProtectedWord(const std::wstring& path) {
    static const wchar_t* const kProtectedWordList[] = {
        L"outlook",          L"microsoft office",
        L"common files\\crystal decisions", L"common files\\installshield",
        L"common files\\speechengines",     L"common files\\adobe",
        L"common files\\system",            L"common files\\microsoft",
        L"\\application data\\microsoft",   L"microsoft.net",
        L"net\\framework",   L"%windir%\\tracing",
        L"mcafee",           L"symantec",
        L"navw32",           L"navw64",
        L"msocache",         L";",
        L"|",                L"?",
        L"*",                L"a:\\",
        L"b:\\",             L"\\tracing",
        L"\\drm"};
    const std::wstring lower = ToLower(path);
    for (const wchar_t* word : kProtectedWordList)
        if (Has(lower, word)) return true;
    return false;
}

bool CutAfterProgramExtension(std::wstring& work, const std::wstring& ext) {
    if (ext.empty()) return false;
    size_t at = work.find(ext);
    if (at == std::wstring::npos || at == 0) return false;
    size_t end = at + ext.size();
    if (end >= work.size()) return false;
    work.resize(end);
    return true;
}

bool IsSfcProtectedFile(const std::wstring& path) { return GetFileReferenceSystemCalls().IsFileProtected(path); }

bool IsSfcProtectedKey(HKEY root, const std::wstring& subKey, REGSAM access) {
    if (GetOSMajorVersion() <= 5) return false;
    using SfcIsKeyProtectedFn = BOOL(WINAPI*)(HKEY, LPCWSTR, REGSAM);
    static SfcIsKeyProtectedFn fn = [] {
        HMODULE module = LoadLibraryW(L"sfc.dll");
        return module ? reinterpret_cast<SfcIsKeyProtectedFn>(
                            reinterpret_cast<void*>(GetProcAddress(module, "SfcIsKeyProtected")))
                      : nullptr;
    }();
    return fn != nullptr && fn(root, subKey.c_str(), access) != FALSE;
}

void ClearFileReferenceCache() { FileReferenceCache().clear(); }

FileReferenceSystemCalls RealFileReferenceSystemCalls() { return {&RealIsFileProtected, &RealGetDriveType}; }

FileReferenceSystemCalls& GetFileReferenceSystemCalls() {
    static FileReferenceSystemCalls calls = RealFileReferenceSystemCalls();
    return calls;
}
