// The repair of problems: turns each selected problem of a category into registry or file
// work by its entry type, every registry change through the backup session's operations.
// The scan library reaches this through its repair services (scan/RepairServices.h),
// which InstallRepairServices fills at start-up.
#pragma once

#include <string>

class CCategory;
class CProblem;

// Fills the scan engine's repair services with the calls below.
void InstallRepairServices();

// 1 when the category's selected problems were gone through, 2 on the stop request.
int FixCategoryProblems(CCategory& category);
// True when the problem counts as repaired.
bool FixOneProblem(CCategory& category, CProblem& problem);

// file:/// URL of a path: blanks "%20", backslashes "/", then "[" "%5B" and "]" "%5D"; an
// empty text stays empty.
void ToFileUrl(std::wstring& text);
// Removes the URL from the browser's history; COM must be initialised on the thread.
bool DeleteUrlFromHistory(const std::wstring& url);
