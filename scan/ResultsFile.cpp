#include "scan/ResultsFile.h"

#include <memory>
#include <new>
#include <utility>

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/RegistryKey.h"
#include "core/SysHelpers.h"
#include "framework/Archive.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/KeyPath.h"
#include "scan/ProtectedLists.h"
#include "scan/ScanManager.h"
#include "scan/ScanSeams.h"

int ResultsStoredCount = 0;
int ResultsLoadedCount = 0;

namespace {

// The smallest record: two integers, four strings of one length byte each, the 32-bit
// flag and a two-byte detail count. A count of records beyond the bytes left is damage.
constexpr size_t kMinRecordBytes = 4 + 4 + 4 * 1 + 4 + 2;

// The file anything of the user's may write, and whose records a repair may act on with
// administrator rights: a record is kept only when it is one the scan could have made and
// its registry entry is still there.
bool IsRecordValid(const CProblem& problem) {
    const int type = problem.m_nEntryType;
    if (type < 0 || type >= kProblemTypeCount) return false;
    // The flag picks the view of the check below and of the repair; a value the scan never
    // writes would have them look at different keys.
    if (problem.m_b32Bit != 0 && problem.m_b32Bit != 1) return false;

    // The file-based types name a shortcut file that the repair sends to the recycle bin.
    if (type == kProblemTypeShortcut || type == kProblemTypeStartMenuShortcut) {
        return EndsWithNoCase(problem.GetDetail(1), L".lnk");
    }

    if (!IsKeyAllowed(ToLower(problem.m_strKey))) return false;
    if (type == kProblemTypeSharedFile && !IsKeyAllowed(ToLower(problem.m_strValueName))) return false;

    HKEY root = nullptr;
    std::wstring path;
    if (!SplitProblemKey(problem.m_strKey, root, path)) return false;
    // Several repairs delete the alternate key in place of the key: it too must name a key
    // below one of the roots, never a root itself.
    if (!problem.m_strAltKey.empty()) {
        HKEY altRoot = nullptr;
        std::wstring altPath;
        if (!SplitProblemKey(problem.m_strAltKey, altRoot, altPath)) return false;
    }
    const REGSAM access = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | RegViewFlag(problem.m_b32Bit == 1);
    const ScanSystemCalls& system = GetScanSystemCalls();
    if (system.IsSfcProtectedKey && system.IsSfcProtectedKey(root, path, access)) return false;

    CRegistryKey key(root);
    key.SetAccess(access);
    if (!key.Open(root, path, false)) return false;

    if (problem.m_strValueName.empty()) {
        if (problem.m_strValueData.empty()) return true;
        if (type == kProblemTypeAppPathCommand || type == kProblemTypeVerbCommand) return true;
        std::wstring text;
        key.ReadString(std::wstring(), text);
        return EqualsNoCase(ToLower(text), problem.m_strValueData);
    }
    // Types 35 and 36 report what is missing or incomplete: their value need not exist.
    return key.ValueExists(problem.m_strValueName) || type == kProblemTypeSoftwareIncomplete ||
           type == kProblemTypeSoftwareUninstall;
}

void EmptyEveryCategory(CScanManager& engine) {
    for (int i = 0; i < kCategoryCount; ++i) {
        if (CCategory* category = engine.GetCategoryByBit(GetCategoryBit(i))) category->ClearProblems();
    }
}

// Reads the whole file into the engine's new categories; false on any damage.
bool ReadResults(CScanManager& engine, ArchiveReader& reader) {
    int32_t total = 0;
    if (!reader.ReadInt(total)) return false;
    ResultsStoredCount = total;

    for (int i = 0; i < kCategoryCount; ++i) {
        const DWORD bit = GetCategoryBit(i);
        engine.SetCategory(bit, engine.MakeCategory(bit));
    }

    for (int i = 0; i < kCategoryCount; ++i) {
        CCategory* category = engine.GetCategoryByBit(GetCategoryBit(i));
        int32_t count = 0;
        if (!reader.ReadInt(count) || count < 0 || static_cast<size_t>(count) > reader.Remaining() / kMinRecordBytes) {
            return false;
        }
        for (int32_t n = 0; n < count; ++n) {
            auto problem = std::make_unique<CProblem>();
            if (!SerializeProblem(reader, *problem)) return false;
            problem->m_pBackupHolder = engine.m_pBackupHolder;
            if (category && IsRecordValid(*problem)) category->AppendProblem(std::move(problem));
        }
    }
    // Nothing follows the last block in a file this program wrote.
    return reader.AtEnd();
}

}  // namespace

std::wstring GetResultsFilePath() { return GetUserDataFilePath(kResultsFileName); }

bool SaveProblemsToFile(CScanManager& engine, const std::wstring& path) {
    if (path.empty()) return false;
    // A running worker changes the problem lists while they would be walked here; the
    // previous results stay until the worker has ended.
    if (engine.IsWorkerRunning()) {
        WriteLog(L"SaveProblemsToDisk skipped while a scan or repair runs : " + path);
        return false;
    }
    const std::wstring tempPath = path + L".tmp";
    try {
        ArchiveWriter writer;
        try {
            writer.WriteInt(engine.GetTotalProblemCount());
            for (int i = 0; i < kCategoryCount; ++i) {
                ProblemList* problems = nullptr;
                int count = 0;
                if (engine.GetProblemArray(static_cast<int>(GetCategoryBit(i)), problems, count) && count > 0) {
                    writer.WriteInt(count);
                    for (const auto& problem : *problems) {
                        if (problem) {
                            SerializeProblem(writer, *problem);
                        } else {
                            SerializeProblem(writer, CProblem());
                        }
                    }
                } else {
                    writer.WriteInt(0);
                }
            }
        } catch (...) {
            WriteLog(L"SaveProblemsToDisk mein failed");
            return false;
        }
        // Written beside the old file and moved over it, so that a failure part-way leaves
        // the previous results as they were.
        if (!writer.SaveToFile(tempPath)) {
            DeleteFileW(tempPath.c_str());
            WriteLog(L"SaveProblemsToDisk unable to open file : " + path);
            return false;
        }
        if (!MoveFileExW(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(tempPath.c_str());
            WriteLog(L"SaveProblemsToDisk catch #2 : " + path);
            return false;
        }
        return true;
    } catch (...) {
        DeleteFileW(tempPath.c_str());
        WriteLog(L"SaveProblemsToDisk catch #2 : " + path);
        return false;
    }
}

bool LoadProblemsFromFile(CScanManager& engine, const std::wstring& path) {
    if (path.empty() || !FileExists(path) || engine.IsWorkerRunning()) return false;

    bool ok = false;
    try {
        ArchiveReader reader;
        ok = reader.LoadFromFile(path) && ReadResults(engine, reader);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        DeleteFileW(path.c_str());
        EmptyEveryCategory(engine);
        // Nothing of the file counts, so the stored total does not either.
        ResultsStoredCount = 0;
    }
    ResultsLoadedCount = engine.GetTotalProblemCount();
    StrLastScanResults = FormatString(L"%d", ResultsLoadedCount);
    SaveLastScanResults(ResultsLoadedCount);
    return ok;
}

void SaveProblemsToDisk() {
    CScanManager* engine = GetApp().m_pScanManager;
    if (!engine) return;
    const std::wstring path = GetResultsFilePath();
    if (path.empty()) {
        WriteLog(L"SaveProblemsToDisk unable to open file : " + path);
        return;
    }
    SaveProblemsToFile(*engine, path);
}

void LoadProblemsFromDisk(CScanManager* pEngine) {
    CScanManager* engine = pEngine ? pEngine : GetApp().m_pScanManager;
    if (!engine) return;
    LoadProblemsFromFile(*engine, GetResultsFilePath());
}
