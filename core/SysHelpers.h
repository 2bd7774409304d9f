// System and shell helpers used by every subsystem. None of them logs; failures are
// results (false, 0, an empty text) and outputs are left alone on failure.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The product's per-user folder below the user's application-data folder.
constexpr const wchar_t* kUserDataRelativePath = L"Pellorin\\Quenmark Pro\\Version 6.1";

DWORD GetOSMajorVersion();
DWORD GetOSMinorVersion();

// IsWow64Process looked up by name on every call; false when missing or failing.
bool IsWow64();
// Only under WOW64: turns file-system redirection off for the calling thread (result
// non-zero when off now), storing the old value. Otherwise 0 and nothing done.
BOOL DisableWow64FsRedirection(PVOID* oldValue);
BOOL RevertWow64FsRedirection(PVOID oldValue);

// Where the per-user application-data folder comes from. The default asks the shell for
// CSIDL_APPDATA; tests point it at a scratch folder. Setting a source forgets the cached
// data folder. Returns the previous source.
using AppDataFolderSource = bool (*)(std::wstring& out);
AppDataFolderSource SetAppDataFolderSource(AppDataFolderSource source);

// The per-user data folder (no trailing backslash), created when missing. buffer holds at
// least capacity characters (260 by the callers); false, buffer untouched, when the
// folder neither exists nor can be created or the path does not fit.
bool GetUserDataFolder(wchar_t* buffer, size_t capacity = MAX_PATH);
bool GetUserDataFolder(std::wstring& out);
// The data folder joined with a file name, or an empty text when there is no data folder.
std::wstring GetUserDataFilePath(const std::wstring& fileName);

// Creates every missing folder of path; true when path is a folder afterwards.
bool CreateDirectoryPath(const std::wstring& path);
// Shell special folder by CSIDL; false, output untouched, when none.
bool GetSpecialFolderPath(std::wstring& out, int csidl);
// Appends part to base with exactly one backslash between (see the rules in the source).
void JoinPath(std::wstring& base, const std::wstring& part);
// False for an empty path; true when the attributes can be read (folders count).
bool FileExists(const std::wstring& path);
// Sends the file or folder to the Recycle Bin without any user interface.
bool DeleteToRecycleBin(const wchar_t* path, size_t length);
inline bool DeleteToRecycleBin(const std::wstring& path) { return DeleteToRecycleBin(path.c_str(), path.size()); }
// True when the caller's token passes an access check against a descriptor that grants
// only the local Administrators group.
bool IsUserAdmin();
// Dispatches pending messages of the calling thread (at most 11 after the count reset).
void PumpMessages();
// Puts the text on the clipboard as CF_UNICODETEXT; false when the clipboard cannot be
// opened, emptied or given the memory.
bool CopyTextToClipboard(const std::wstring& text, HWND owner);
// Brings a window to the foreground (restoring it when minimised).
bool BringWindowToFront(HWND hwnd);
// StretchBlt of the whole bitmap (srcWidth x srcHeight) into the rectangle of dc.
void StretchBitmapToDC(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int srcWidth, int srcHeight);

// The version resource of one file.
class FileVersionInfo {
public:
    FileVersionInfo() = default;
    bool Load(const std::wstring& path);
    void Free();
    // "\StringFileInfo\<translation>\FileVersion", or an empty text.
    std::wstring GetFileVersionString() const;
    bool GetFixedInfo(VS_FIXEDFILEINFO& out) const;
    // "a,b,c,d" of the fixed block's file version, or an empty text.
    std::wstring GetFileVersionText() const;
    DWORD GetTranslation() const { return m_dwTranslation; }

private:
    std::unique_ptr<uint8_t[]> m_pBlock;
    DWORD m_dwBlockSize = 0;
    DWORD m_dwTranslation = 0;  // language << 16 | code page
};

struct StringTokens {
    int count = 0;
    std::vector<std::wstring> tokens;
};
// Splits text at a one-character separator; any other separator gives one empty token.
StringTokens SplitString(const std::wstring& text, const std::wstring& separator);
// Token at index, or an empty text when index is out of range.
std::wstring GetToken(int index, const StringTokens& tokens);

// "n Bytes", "n KB", "n MB" or "x.xx GB".
std::wstring FormatFileSize(uint64_t size);
