// Windows back end of the program resources: the running program's own
// resource tree is read where the loader mapped the image (the module of
// the process), so lookups hand out pointers into the loaded image, as
// LoadResource does. Program files on disk are mapped read-only through a
// file mapping; the mapping keeps the file from being changed while open.
#include "resources/resources.h"

#include <windows.h>

#include "foundation/utf16.h"

namespace zx {

namespace {

std::string system_error_text(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return wide_to_utf8(message);
}

} // namespace

ResourceFileC::~ResourceFileC()
{
    close();
}

void ResourceFileC::close()
{
    if (m_pMapping && !m_bLoadedImage)
        UnmapViewOfFile(m_pMapping);
    m_pMapping = nullptr;
    m_uiSize = 0;
    m_bOpen = false;
    m_bLoadedImage = false;
    m_bPe = false;
    m_rArchive = ResourceArchiveC();
    m_rPeTree = PeResourceTreeC();
}

bool ResourceFileC::open(const std::string& path)
{
    close();
    m_sError.clear();

    const std::wstring wide = utf8_to_wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_sError = path + " is not a regular file";
        return false;
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_sError = "cannot open " + path + ": " + system_error_text(GetLastError());
        return false;
    }
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size)) {
        m_sError = "cannot read the size of " + path + ": " + system_error_text(GetLastError());
        CloseHandle(file);
        return false;
    }
    if (size.QuadPart > 0) {
        const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        const DWORD code = GetLastError();
        if (mapping)
            CloseHandle(mapping); // the view keeps the mapping
        if (!view) {
            m_sError = "cannot map " + path + ": " + system_error_text(code);
            CloseHandle(file);
            return false;
        }
        m_pMapping = view;
        m_uiSize = static_cast<size_t>(size.QuadPart);
    }
    CloseHandle(file);
    m_bOpen = true;
    read_resources(PeInputE::IMAGE_FILE);
    return true;
}

const ResourceFileC& program_resources()
{
    // Never destroyed: resource pointers stay valid until the process ends,
    // also for code running during static destruction.
    static const ResourceFileC* s_pProgram = [] {
        ResourceFileC* file = new ResourceFileC;
        file->open_loaded_image(GetModuleHandleW(nullptr));
        return file;
    }();
    return *s_pProgram;
}

std::optional<ResourceDataC> find_resource(std::string_view type, std::string_view name)
{
    return program_resources().find(type, name);
}

} // namespace zx
