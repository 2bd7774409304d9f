#include "scan/Problem.h"

#include <utility>

#include "core/CategoryTexts.h"
#include "core/SafeFormat.h"

std::wstring CProblem::GetDetail(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_arrDetails.size()) return std::wstring();
    return m_arrDetails[static_cast<size_t>(index)];
}

void SerializeProblem(ArchiveWriter& ar, const CProblem& problem) {
    ar.WriteInt(problem.m_nEntryType);
    ar.WriteInt(problem.m_bChecked);
    ar.WriteString(problem.m_strKey);
    ar.WriteString(problem.m_strValueName);
    ar.WriteString(problem.m_strValueData);
    ar.WriteString(problem.m_strAltKey);
    ar.WriteInt(problem.m_b32Bit);
    ar.WriteStringArray(problem.m_arrDetails);
}

bool SerializeProblem(ArchiveReader& ar, CProblem& problem) {
    CProblem read;
    int32_t type = 0, checked = 0, b32Bit = 0;
    if (!ar.ReadInt(type) || !ar.ReadInt(checked) || !ar.ReadString(read.m_strKey) ||
        !ar.ReadString(read.m_strValueName) || !ar.ReadString(read.m_strValueData) ||
        !ar.ReadString(read.m_strAltKey) || !ar.ReadInt(b32Bit) || !ar.ReadStringArray(read.m_arrDetails)) {
        return false;
    }
    problem.m_nEntryType = type;
    problem.m_bChecked = checked;
    problem.m_strKey = std::move(read.m_strKey);
    problem.m_strValueName = std::move(read.m_strValueName);
    problem.m_strValueData = std::move(read.m_strValueData);
    problem.m_strAltKey = std::move(read.m_strAltKey);
    problem.m_b32Bit = b32Bit;
    problem.m_arrDetails = std::move(read.m_arrDetails);
    return true;
}

namespace {

// The arguments of each entry type's description and detail formats, in order:
// K key, N value name, D value data, 0-3 details 0 to 3, E the value name or "DEFAULT".
const char* const kDescriptionArgs[kProblemTypeCount] = {
    "1D", "1",  "D",  "D",  "K",  "2",  "D",  "D1", "1",  "1", "D1", "D",   "D",   "D0", "",
    "0D", "K",  "D",  "K",  "D",  "K",  "1D", "1",  "D",  "D", "D",  "",    "1",   "1",  "2",
    "2",  "2",  "2",  "1",  "22", "",   "D",  "D1", "1",  "1", "32", "D",   "EKD", "EKD"};
const char* const kDetailArgs[kProblemTypeCount] = {
    "K1D", "1K", "KD", "KD",  "K",   "K1",  "KD",  "KD", "K",  "K",  "KD", "KD",  "KD",  "K0D", "K",
    "K2",  "K",  "KD", "K",   "K1",  "K",   "DK",  "K21", "NKD", "NK", "NK", "K1",  "DK",  "2DK", "1",
    "1",   "1",  "1",  "NK",  "22",  "K",   "KD",  "KD", "K",   "K1", "12", "NKD", "NKD", "NKD"};

std::wstring FormatProblemText(const CProblem* problem, const std::vector<std::wstring>& table,
                               const char* const* argTable) {
    if (!problem || problem->m_nEntryType < 0 || problem->m_nEntryType >= kProblemTypeCount) return std::wstring();
    std::vector<FormatArg> args;
    for (const char* a = argTable[problem->m_nEntryType]; *a; ++a) {
        switch (*a) {
            case 'K': args.emplace_back(problem->m_strKey); break;
            case 'N': args.emplace_back(problem->m_strValueName); break;
            case 'D': args.emplace_back(problem->m_strValueData); break;
            case 'E':
                args.emplace_back(problem->m_strValueName.empty() ? std::wstring(L"DEFAULT") : problem->m_strValueName);
                break;
            default: args.emplace_back(problem->GetDetail(*a - '0')); break;
        }
    }
    // A language text is never a printf format: the safe formatter reads only what it got.
    return SafeFormat(GetTableText(table, problem->m_nEntryType), args);
}

}  // namespace

std::wstring GetProblemDescriptionText(const CProblem* problem) {
    return FormatProblemText(problem, ProblemDescFormats, kDescriptionArgs);
}

std::wstring GetProblemDetailText(const CProblem* problem) {
    return FormatProblemText(problem, ProblemDetailFormats, kDetailArgs);
}
