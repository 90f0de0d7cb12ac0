// UTF-8 names to and from std::filesystem: see file_path.h.
#include "foundation/file_path.h"

namespace zx {

std::filesystem::path file_path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_text(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace zx
