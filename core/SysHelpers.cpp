#include "core/SysHelpers.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "framework/Handle.h"
#include "framework/Lock.h"
#include "framework/RegView.h"
#include "framework/Strings.h"

// ---- Windows version

namespace {

OSVERSIONINFOW QueryVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&info);
#pragma GCC diagnostic pop
    return info;
}

}  // namespace

DWORD GetOSMajorVersion() {
    static const OSVERSIONINFOW info = QueryVersion();
    return info.dwMajorVersion;
}

DWORD GetOSMinorVersion() {
    static const OSVERSIONINFOW info = QueryVersion();
    return info.dwMinorVersion;
}

// ---- WOW64

bool IsWow64() { return IsProcessWow64(); }

BOOL DisableWow64FsRedirection(PVOID* oldValue) { return Wow64DisableFsRedirection(oldValue); }

BOOL RevertWow64FsRedirection(PVOID oldValue) { return Wow64RevertFsRedirection(oldValue); }

// ---- data folder

namespace {

bool ShellAppDataFolder(std::wstring& out) { return GetSpecialFolderPath(out, CSIDL_APPDATA); }

// The cached folder is shared by every thread (the log writes from workers), so it is only
// read and filled under this lock.
struct DataFolderCache {
    CriticalSection lock;
    std::wstring path;
    AppDataFolderSource source = ShellAppDataFolder;
};

DataFolderCache& Cache() {
    static DataFolderCache cache;
    return cache;
}

}  // namespace

AppDataFolderSource SetAppDataFolderSource(AppDataFolderSource source) {
    DataFolderCache& cache = Cache();
    ScopedLock hold(cache.lock);
    AppDataFolderSource previous = cache.source;
    cache.source = source ? source : ShellAppDataFolder;
    cache.path.clear();
    return previous;
}

bool GetUserDataFolder(std::wstring& out) {
    DataFolderCache& cache = Cache();
    ScopedLock hold(cache.lock);
    if (!cache.path.empty() && FileExists(cache.path)) {
        out = cache.path;
        return true;
    }
    std::wstring folder;
    if (!cache.source(folder)) return false;
    JoinPath(folder, kUserDataRelativePath);
    if (!FileExists(folder) && !CreateDirectoryPath(folder)) return false;
    cache.path = folder;
    out = folder;
    return true;
}

bool GetUserDataFolder(wchar_t* buffer, size_t capacity) {
    std::wstring folder;
    if (!GetUserDataFolder(folder)) return false;
    return CopyToBuffer(folder, buffer, capacity);
}

std::wstring GetUserDataFilePath(const std::wstring& fileName) {
    std::wstring path;
    if (!GetUserDataFolder(path)) return std::wstring();
    JoinPath(path, fileName);
    return path;
}

// ---- folders and paths

namespace {

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool CreateDirectoryPath(const std::wstring& path) {
    if (path.empty()) return false;
    std::wstring target = path;
    if (target.size() > 1 && target.back() == L'\\') target.pop_back();
    if (IsFolder(target)) return true;

    std::vector<std::wstring> prefixes;
    for (size_t pos = target.find(L'\\'); pos != std::wstring::npos; pos = target.find(L'\\', pos + 1))
        prefixes.push_back(target.substr(0, pos));
    prefixes.push_back(target);

    // The first prefix is the drive ("C:") or the empty start of a UNC name; a relative
    // path has no such part and its first folder must be made as well.
    const std::wstring& first = prefixes.front();
    size_t start = (first.empty() || (first.size() == 2 && first[1] == L':')) ? 1 : 0;
    for (size_t i = start; i < prefixes.size(); ++i) {
        if (prefixes[i].empty()) continue;
        if (CreateDirectoryW(prefixes[i].c_str(), nullptr))
            SetFileAttributesW(prefixes[i].c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    return IsFolder(target);
}

bool GetSpecialFolderPath(std::wstring& out, int csidl) {
    PIDLIST_ABSOLUTE items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return false;
    wchar_t buffer[520] = {};
    BOOL ok = SHGetPathFromIDListW(items, buffer);
    CoTaskMemFree(items);
    if (!ok || !buffer[0]) return false;
    out = buffer;
    return true;
}

void JoinPath(std::wstring& base, const std::wstring& part) {
    if (base.empty() || part.empty()) {
        base += part;
        return;
    }
    size_t skip = part[0] == L'\\' ? 1 : 0;
    if (base.back() != L'\\') base += L'\\';
    base.append(part, skip, std::wstring::npos);
}

bool FileExists(const std::wstring& path) {
    if (path.empty()) return false;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DeleteToRecycleBin(const wchar_t* path, size_t length) {
    constexpr size_t kBufferChars = 521;
    if (!path || length == 0 || length > kBufferChars - 2) return false;
    length = wcsnlen(path, length);
    // SHFileOperation takes a list of names ended by an empty name: two nulls.
    wchar_t buffer[kBufferChars] = {};
    wmemcpy(buffer, path, length);
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = buffer;
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// ---- administrator test

bool IsUserAdmin() {
    HANDLE rawToken = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &rawToken)) {
        if (GetLastError() != ERROR_NO_TOKEN) return false;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &rawToken)) return false;
    }
    UniqueHandle token(rawToken);
    HANDLE rawImpersonation = nullptr;
    if (!DuplicateToken(token.Get(), SecurityImpersonation, &rawImpersonation)) return false;
    UniqueHandle impersonation(rawImpersonation);

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID adminSid = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &adminSid))
        return false;

    constexpr DWORD kAccessRead = 1;
    constexpr DWORD kAccessWrite = 2;
    bool result = false;
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(adminSid) - sizeof(DWORD);
    UniqueLocal aclMemory(LocalAlloc(LPTR, aclSize));
    UniqueLocal sdMemory(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    auto* acl = static_cast<PACL>(aclMemory.Get());
    auto* sd = static_cast<PSECURITY_DESCRIPTOR>(sdMemory.Get());
    if (acl && sd && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
        InitializeAcl(acl, aclSize, ACL_REVISION2) &&
        AddAccessAllowedAce(acl, ACL_REVISION2, kAccessRead | kAccessWrite, adminSid) &&
        SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) && SetSecurityDescriptorGroup(sd, adminSid, FALSE) &&
        SetSecurityDescriptorOwner(sd, adminSid, FALSE) && IsValidSecurityDescriptor(sd)) {
        GENERIC_MAPPING mapping{kAccessRead, kAccessWrite, 0, kAccessRead | kAccessWrite};
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof(privileges);
        DWORD granted = 0;
        BOOL status = FALSE;
        if (AccessCheck(sd, impersonation.Get(), kAccessRead, &mapping, &privileges, &privilegesSize, &granted,
                        &status))
            result = status != FALSE;
    }
    FreeSid(adminSid);
    return result;
}

// ---- user interface helpers

void PumpMessages() {
    static int s_dispatched = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The thread's message loop must still see the request to end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (s_dispatched++ == 10) {
            s_dispatched = 0;
            return;
        }
    }
}

bool CopyTextToClipboard(const std::wstring& text, HWND owner) {
    if (!OpenClipboard(owner)) return false;
    bool ok = false;
    if (EmptyClipboard()) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        // Movable memory, as SetClipboardData documents for its data.
        UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
        if (memory) {
            if (void* p = GlobalLock(memory.Get())) {
                memcpy(p, text.c_str(), text.size() * sizeof(wchar_t));
                GlobalUnlock(memory.Get());
                // On success the clipboard owns the memory.
                if (SetClipboardData(CF_UNICODETEXT, memory.Get())) {
                    memory.Release();
                    ok = true;
                }
            }
        }
    }
    CloseClipboard();
    return ok;
}

bool BringWindowToFront(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return false;
    HWND foreground = GetForegroundWindow();
    if (foreground == hwnd) return true;
    BOOL ok;
    DWORD ownThread = GetWindowThreadProcessId(hwnd, nullptr);
    DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    if (!foreground || foregroundThread == ownThread) {
        ok = SetForegroundWindow(hwnd);
    } else {
        AttachThreadInput(foregroundThread, ownThread, TRUE);
        ok = SetForegroundWindow(hwnd);
        AttachThreadInput(foregroundThread, ownThread, FALSE);
    }
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    return ok != FALSE;
}

void StretchBitmapToDC(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int srcWidth, int srcHeight) {
    if (!bitmap || !dc) return;
    UniqueCreatedDc memory(CreateCompatibleDC(dc));
    if (!memory) return;
    SelectObjectScope select(memory.Get(), bitmap);
    StretchBlt(dc, x, y, width, height, memory.Get(), 0, 0, srcWidth, srcHeight, SRCCOPY);
}

// ---- version resource

bool FileVersionInfo::Load(const std::wstring& path) {
    Free();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return false;
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]());
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.get())) return false;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), L"\\VarFileInfo\\Translation", &value, &length) || !value ||
        length < sizeof(DWORD))
        return false;
    const auto* words = static_cast<const WORD*>(value);
    m_pBlock = std::move(block);
    m_dwBlockSize = size;
    m_dwTranslation = (static_cast<DWORD>(words[0]) << 16) | words[1];
    return true;
}

void FileVersionInfo::Free() {
    m_pBlock.reset();
    m_dwBlockSize = 0;
    m_dwTranslation = 0;
}

std::wstring FileVersionInfo::GetFileVersionString() const {
    if (!m_pBlock) return std::wstring();
    std::wstring query = FormatString(L"\\StringFileInfo\\%08lx\\%s", m_dwTranslation, L"FileVersion");
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_pBlock.get(), query.c_str(), &value, &length) || !value || length == 0)
        return std::wstring();
    // length counts characters (with the terminator); never read past it.
    const auto* text = static_cast<const wchar_t*>(value);
    return std::wstring(text, wcsnlen(text, length));
}

bool FileVersionInfo::GetFixedInfo(VS_FIXEDFILEINFO& out) const {
    if (!m_pBlock) return false;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_pBlock.get(), L"\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    memcpy(&out, value, sizeof(VS_FIXEDFILEINFO));
    return true;
}

std::wstring FileVersionInfo::GetFileVersionText() const {
    VS_FIXEDFILEINFO info{};
    if (!GetFixedInfo(info)) return std::wstring();
    return FormatString(L"%u,%u,%u,%u", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                        HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
}

// ---- texts

StringTokens SplitString(const std::wstring& text, const std::wstring& separator) {
    StringTokens result;
    std::wstring current;
    if (separator.size() == 1) {
        const wchar_t sep = separator[0];
        for (wchar_t c : text) {
            if (c == sep) {
                result.tokens.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
    }
    // Any other separator walks nothing: the result is one empty token.
    result.tokens.push_back(current);
    result.count = static_cast<int>(result.tokens.size());
    return result;
}

std::wstring GetToken(int index, const StringTokens& tokens) {
    if (index < 0 || index >= tokens.count || static_cast<size_t>(index) >= tokens.tokens.size())
        return std::wstring();
    return tokens.tokens[static_cast<size_t>(index)];
}

std::wstring FormatFileSize(uint64_t size) {
    if (size < 1204) return FormatString(L"%u Bytes", static_cast<unsigned>(size));
    const float kb = static_cast<float>(size) / 1024.0f;
    if (kb < 1204.0f) return FormatString(L"%u KB", static_cast<unsigned>(size >> 10));
    const float mb = kb / 1024.0f;
    if (mb < 1024.0f) return FormatString(L"%u MB", static_cast<unsigned>(size >> 20));
    return FormatString(L"%0.2f GB", static_cast<double>(mb / 1024.0f));
}
