// The built-in lists of what the scanner never reports: paths (system files, product and
// folder words) and keys (system areas, identifiers, file classes, vendor words). Both are
// fixed tables, built once on first use; a test lower-cases the text and looks for each
// entry as a plain substring.
#pragma once

#include <string>
#include <vector>

// Lower-cased, then trimmed of leading and trailing white space.
std::wstring NormaliseListEntry(const std::wstring& text);

// Appends the fixed file entries and then the network and network-shortcuts folders (each
// only when it resolves and exists).
void AddProtectedFileNames(std::vector<std::wstring>& list);
// Appends the fixed folder entries.
void AddProtectedFolderWords(std::vector<std::wstring>& list);

// True when the lower-cased path contains no entry of the protected-path list.
bool IsPathAllowed(const std::wstring& path);
// True when the lower-cased text contains no entry of the protected-key list.
bool IsKeyAllowed(const std::wstring& text);

// The built lists (built on first use), normalised, in order.
const std::vector<std::wstring>& GetProtectedPathList();
const std::vector<std::wstring>& GetProtectedKeyList();
