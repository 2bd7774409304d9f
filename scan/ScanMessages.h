// Window messages between the scan engine's workers and the screens that follow them.
// The engine only posts or sends these numbers; the screens decide what they mean to them.
#pragma once

#include <windows.h>

// Posted to the notify window when a scan ran to its end (wParam 1, lParam 0).
constexpr UINT WM_SCAN_FINISHED = WM_USER + 1;  // 1025
// Posted to the notify window when a scan ended on the stop request (wParam 1, lParam 0).
constexpr UINT WM_SCAN_STOPPED = WM_USER + 2;  // 1026
// Sent before a category runs: wParam = category bit, lParam = 1 for a scan, 0 for a repair.
constexpr UINT WM_SCAN_CATEGORY_BEGIN = WM_USER + 3;  // 1027
// Sent after a category's scan that did not end on the stop request: wParam = bit, lParam 1.
constexpr UINT WM_SCAN_CATEGORY_DONE = WM_USER + 4;  // 1028
// Sent before a category's scan, ahead of WM_SCAN_CATEGORY_BEGIN (wParam 0, lParam 0).
constexpr UINT WM_SCAN_CATEGORY_PREPARE = WM_USER + 5;  // 1029
// Sent by the repair worker when it ended on the stop request (wParam 0, lParam 0). The
// worker waits for the handler while it still holds the repair guard.
constexpr UINT WM_CLEAN_STOPPED = WM_USER + 6;  // 1030
// Sent by the repair worker when it ran to its end (wParam 0, lParam 0); the worker waits.
constexpr UINT WM_CLEAN_FINISHED = WM_USER + 7;  // 1031
// Posted to the window that was the notify window when the scan started: wParam is a
// const std::wstring* (ScanProgressText, or an empty text after each category), lParam 0.
// The receiver reads the text inside ScanProgressLock.
constexpr UINT WM_SCAN_PROGRESS_TEXT = WM_USER + 170;  // 1194
