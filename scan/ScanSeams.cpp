#include "scan/ScanSeams.h"

#include "core/SysHelpers.h"
#include "scan/FileReference.h"

namespace {

bool RealIsUserAdmin() { return IsUserAdmin(); }

bool RealIsSfcProtectedKey(HKEY root, const std::wstring& path, REGSAM access) {
    return IsSfcProtectedKey(root, path, access);
}

}  // namespace

ScanSystemCalls RealScanSystemCalls() { return ScanSystemCalls{&RealIsUserAdmin, &RealIsSfcProtectedKey}; }

ScanSystemCalls& GetScanSystemCalls() {
    static ScanSystemCalls calls = RealScanSystemCalls();
    return calls;
}
