/*
 * Reads pages and the files they name out of a module's resources. Both loaders end in
 * LoadResourceBytes; LoadPageFile first has PageFileResourceName reduce the reference to a bare
 * resource name, and an empty name means refusal. The loaders return raw bytes, and PageTextToUtf8
 * is a separate step for text.
 */
#include "framework/page/PageResources.h"

#include "framework/Strings.h"

namespace {

// Copies the resource out; the locked memory belongs to the module and needs no freeing. The early
// clear leaves bytes empty on each failing path.
bool LoadResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, std::string& bytes) {
    bytes.clear();
    HRSRC res = ::FindResourceW(module, name, type);
    if (res == nullptr) return false;
    const DWORD size = ::SizeofResource(module, res);
    HGLOBAL loaded = ::LoadResource(module, res);
    if (loaded == nullptr) return false;
    const void* data = ::LockResource(loaded);
    if (data == nullptr) return false;
    bytes.assign(static_cast<const char*>(data), size);
    return true;
}

}  // namespace

bool LoadPageResource(HMODULE module, UINT pageId, std::string& bytes) {
    return LoadResourceBytes(module, MAKEINTRESOURCEW(pageId), RT_HTML, bytes);
}

std::wstring PageFileResourceName(const std::string& reference) {
    std::string name = reference;
    // Cut before the colon test, so a colon in the query does not refuse the file: "a.js?u=x:y"
    // becomes "A.JS".
    const size_t cut = name.find_first_of("?#");
    if (cut != std::string::npos) name.resize(cut);
    // Anything with a scheme or drive ("http:", "file:", "res:", "C:") points outside.
    if (name.find(':') != std::string::npos) return std::wstring();
    // Only a doubled leading slash is refused; "/images/a.jpg" passes and becomes "A.JPG".
    if (name.rfind("\\\\", 0) == 0 || name.rfind("//", 0) == 0) return std::wstring();
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // A reference ending in a slash, such as "images/", has nothing left here.
    if (name.empty() || name == "." || name == "..") return std::wstring();
    return ToUpper(Utf8ToWide(name));
}

bool LoadPageFile(HMODULE module, const std::string& reference, std::string& bytes) {
    bytes.clear();
    const std::wstring name = PageFileResourceName(reference);
    if (name.empty()) return false;
    return LoadResourceBytes(module, name.c_str(), MAKEINTRESOURCEW(kPageFileResourceType), bytes);
}

std::string PageTextToUtf8(const std::string& bytes) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        return bytes.substr(3);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
        std::wstring wide((bytes.size() - 2) / 2, L'\0');
        for (size_t i = 0; i < wide.size(); ++i) {
            // The low byte comes first, so 0x41 0x00 gives 0x0041.
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        }
        return WideToUtf8(wide);
    }
    return bytes;
}
