// The results file "results.qpx": the problems of the last scan, kept from one run of the
// program to the next. Records whose registry entry has gone are dropped on load.
#pragma once

#include <string>

class CScanManager;

constexpr wchar_t kResultsFileName[] = L"results.qpx";

// The stored total of the file read last, and the number of problems that read kept.
extern int ResultsStoredCount;
extern int ResultsLoadedCount;

// Writes the application engine's problems to results.qpx in the data folder.
void SaveProblemsToDisk();
// Reads results.qpx into new category objects of the engine (the application's when null).
void LoadProblemsFromDisk(CScanManager* pEngine = nullptr);

// The same with an explicit engine and file. Save: false when the file could not be
// written, or while a worker of the engine runs (an older file then stays as it was).
// Load: false when the file is missing or a worker runs (the engine and the counts
// untouched) or was unreadable (then deleted, every list emptied, the counts set from what
// is left).
bool SaveProblemsToFile(CScanManager& engine, const std::wstring& path);
bool LoadProblemsFromFile(CScanManager& engine, const std::wstring& path);
// The full path of results.qpx (empty when the data folder cannot be had).
std::wstring GetResultsFilePath();
