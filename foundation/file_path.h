// File names are UTF-8 inside the program. std::filesystem reads a narrow
// string in the C runtime's code page on Windows (not UTF-8, whatever the
// process's code page), so names pass between std::string and
// std::filesystem::path only through these two, which spell them as UTF-8
// on every platform. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zx {

std::filesystem::path file_path(std::string_view utf8);
std::string path_text(const std::filesystem::path& path);

} // namespace zx
