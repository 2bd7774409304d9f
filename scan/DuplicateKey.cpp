#include "scan/DuplicateKey.h"

#include "framework/Strings.h"
#include "scan/Problem.h"

namespace {

const wchar_t kClassesRootLower[] = L"hkey_classes_root";
const wchar_t kMachineClassesLower[] = L"hkey_local_machine\\software\\classes";

// Each field with its length in front, so that no two different field sets share a text.
void AppendField(std::wstring& out, const std::wstring& field) {
    out += std::to_wstring(field.size());
    out += L':';
    out += field;
}

}  // namespace

std::wstring DuplicateKeyOf(const CProblem& problem) {
    if (problem.m_strKey.empty()) return std::wstring();
    std::wstring key = ToLower(problem.m_strKey);
    const size_t prefix = sizeof(kClassesRootLower) / sizeof(wchar_t) - 1;
    if (key.compare(0, prefix, kClassesRootLower) == 0) key.replace(0, prefix, kMachineClassesLower);
    std::wstring out = std::to_wstring(problem.m_b32Bit) + L"|";
    AppendField(out, key);
    AppendField(out, ToLower(problem.m_strValueName));
    AppendField(out, ToLower(problem.m_strValueData));
    AppendField(out, ToLower(problem.m_strAltKey));
    return out;
}
