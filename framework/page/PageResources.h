// Where a page and everything it refers to come from: the program's own resources, never
// a file or the network. A page is an RT_HTML resource with a number; the files it names
// (style sheets, scripts, images) are resources of type 2110 named by the upper-case file
// name, so "images/Info.jpg" and "INFO.JPG" are the same resource.
#pragma once

#include <windows.h>

#include <string>

constexpr WORD kPageFileResourceType = 2110;

// The bytes of page pageId. False, and bytes empty, when the module has no such page.
bool LoadPageResource(HMODULE module, UINT pageId, std::string& bytes);

// The resource name a page's reference stands for: the last path part, without query or
// fragment, in upper case. Empty for a reference that names anything outside the program
// (a scheme such as http:, file: or res:, a drive, a UNC path) or names nothing.
std::wstring PageFileResourceName(const std::string& reference);

// The bytes of the file a page refers to. False, and bytes empty, when the reference is
// refused or no such resource exists.
bool LoadPageFile(HMODULE module, const std::string& reference, std::string& bytes);

// A page text resource as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (with its
// mark) converted; anything else is taken as UTF-8.
std::string PageTextToUtf8(const std::string& bytes);
