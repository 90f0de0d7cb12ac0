// Whole files read into memory and written from it, as every command of the
// toolbox takes its inputs and gives its outputs. Failures throw ToolErrorC
// with the text to print, naming the file and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zx::tools {

// The whole file.
std::vector<uint8_t> read_file(const std::string& path);
// "-" writes standard output.
void write_file(const std::string& path, const void* data, size_t size);

} // namespace zx::tools
