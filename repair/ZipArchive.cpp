#include "repair/ZipArchive.h"

#include <vector>

#include "framework/Handle.h"

#include "unzip.h"
#include "zip.h"
// After the two above: it needs their types and macros.
#include "iowin32.h"

namespace {

constexpr DWORD kCopyChunk = 64 * 1024;

std::string EntryNameBytes(const std::wstring& name) {
    std::string bytes;
    for (wchar_t c : name) bytes += static_cast<char>(c < 0x80 ? c : '_');
    return bytes;
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
            c == L'<' || c == L'>' || c == L'|')
            return false;
    }
    return name.back() != L'.' && name.back() != L' ';
}

// ---- ZipWriter ----

ZipWriter::~ZipWriter() { Close(); }

bool ZipWriter::Create(const std::wstring& path) {
    Close();
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    m_zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    return m_zip != nullptr;
}

int ZipWriter::AddFile(const std::wstring& entryName, const std::wstring& filePath) {
    if (!m_zip) return ZIP_PARAMERROR;
    UniqueHandle file(::CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return -1;
    zip_fileinfo info = {};
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    info.tmz_date.tm_sec = now.wSecond;
    info.tmz_date.tm_min = now.wMinute;
    info.tmz_date.tm_hour = now.wHour;
    info.tmz_date.tm_mday = now.wDay;
    info.tmz_date.tm_mon = now.wMonth - 1;
    info.tmz_date.tm_year = now.wYear;
    int rc = zipOpenNewFileInZip64(static_cast<zipFile>(m_zip), EntryNameBytes(entryName).c_str(), &info, nullptr, 0,
                                   nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    if (rc != ZIP_OK) return rc;
    std::vector<BYTE> chunk(kCopyChunk);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), chunk.data(), kCopyChunk, &got, nullptr)) {
            rc = -1;
            break;
        }
        if (got == 0) break;
        rc = zipWriteInFileInZip(static_cast<zipFile>(m_zip), chunk.data(), got);
        if (rc != ZIP_OK) break;
    }
    int closeRc = zipCloseFileInZip(static_cast<zipFile>(m_zip));
    return rc != ZIP_OK ? rc : closeRc;
}

bool ZipWriter::Close() {
    if (!m_zip) return true;
    int rc = zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
    return rc == ZIP_OK;
}

// ---- ZipReader ----

ZipReader::~ZipReader() { Close(); }

bool ZipReader::Open(const std::wstring& path) {
    Close();
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    m_unz = unzOpen2_64(path.c_str(), &io);
    return m_unz != nullptr;
}

void ZipReader::Close() {
    if (m_unz) unzClose(static_cast<unzFile>(m_unz));
    m_unz = nullptr;
}

int ZipReader::GetEntryCount() {
    if (!m_unz) return 0;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(static_cast<unzFile>(m_unz), &info) != UNZ_OK) return 0;
    return info.number_entry > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(info.number_entry);
}

bool ZipReader::GoTo(int index) {
    if (!m_unz || index < 0) return false;
    unzFile unz = static_cast<unzFile>(m_unz);
    if (unzGoToFirstFile(unz) != UNZ_OK) return false;
    for (int i = 0; i < index; ++i) {
        if (unzGoToNextFile(unz) != UNZ_OK) return false;
    }
    return true;
}

bool ZipReader::GetEntryName(int index, std::wstring& name) {
    if (!GoTo(index)) return false;
    char buffer[MAX_PATH + 1] = {};
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(m_unz), &info, buffer, sizeof buffer - 1, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    if (info.size_filename >= sizeof buffer) return false;  // cut off: never equal to a name of ours
    name.clear();
    for (uLong i = 0; i < info.size_filename; ++i) name += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]));
    return true;
}

void ZipReader::SetExtractFolder(const std::wstring& folder) {
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != L'\\') m_folder += L'\\';
}

int ZipReader::ExtractEntry(int index, const std::wstring& fileName) {
    if (!IsPlainFileName(fileName) || !GoTo(index)) return -1;
    unzFile unz = static_cast<unzFile>(m_unz);
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return -1;
    if (info.uncompressed_size > kZipMaxEntryBytes) return -1;
    if (unzOpenCurrentFile(unz) != UNZ_OK) return -1;
    const std::wstring path = m_folder + fileName;
    bool ok = false;
    {
        UniqueHandle out(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (out) {
            std::vector<BYTE> chunk(kCopyChunk);
            uint64_t total = 0;
            ok = true;
            for (;;) {
                int got = unzReadCurrentFile(unz, chunk.data(), kCopyChunk);
                if (got < 0) {
                    ok = false;
                    break;
                }
                if (got == 0) break;
                total += static_cast<uint64_t>(got);
                DWORD written = 0;
                if (total > kZipMaxEntryBytes || !::WriteFile(out.Get(), chunk.data(), got, &written, nullptr) ||
                    written != static_cast<DWORD>(got)) {
                    ok = false;
                    break;
                }
            }
        }
    }
    // The library checks the CRC when the entry is closed after a complete read.
    if (unzCloseCurrentFile(unz) != UNZ_OK) ok = false;
    if (!ok) ::DeleteFileW(path.c_str());
    return ok ? 0 : -1;
}
