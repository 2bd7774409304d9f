// Texts from program data (registry paths, language texts, file names) going into page
// markup: escaped so that they show as text and never become markup or script.
#pragma once

#include <string>

// "&", "<", ">", '"' and "'" as character references; everything else unchanged.
std::wstring EscapeHtml(const std::wstring& text);
