// What the two categories that read shortcut files share: the listing of the shortcut files
// of a folder tree and COM on the scan thread for the shell's link object.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How deep below the starting folder the listing goes; deeper folders are not listed.
constexpr int kShortcutListMaxDepth = 32;

// Appends every file named "*.lnk" in folder and in all folders below it, as folder joined
// with the rest of the path as found (no sorting, no entries for folders). Folders that are
// reparse points (junctions, links) are not entered, so a link back up the tree cannot make
// the walk endless. An empty folder lists nothing.
void ListShortcutFiles(const std::wstring& folder, std::vector<std::wstring>& files);

// The shortcut's file name without its extension (the last four characters).
std::wstring ShortcutDisplayName(const std::wstring& linkPath);

// True for the target of an advertised installer shortcut: the shell gives the icon file in
// the installer's cache ("...\Installer\{product}\..."), which says nothing about whether
// the program is there, so such a target is never taken as gone. The system spells the
// folder with a capital letter, hence no regard to case.
bool IsAdvertisedShortcutTarget(const std::wstring& target);

// COM for the calling thread for the guard's lifetime: CoInitialize on construction and
// CoUninitialize on destruction when, and only when, the initialisation counted.
class ScopedCoInitialize {
public:
    ScopedCoInitialize();
    ~ScopedCoInitialize();
    ScopedCoInitialize(const ScopedCoInitialize&) = delete;
    ScopedCoInitialize& operator=(const ScopedCoInitialize&) = delete;
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};
