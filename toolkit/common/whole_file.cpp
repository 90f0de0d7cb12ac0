// Whole files in and out: see whole_file.h.
#include "toolkit/common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/common/tool_error.h"
#include "toolkit/common/tool_platform.h"

namespace zx::tools {

// Moves whole files between disk and memory with C stdio; a failure is thrown once the stream is
// no longer needed, so no handle leaks through these error paths.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw ToolErrorC("cannot open \"" + path + "\": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it has to be asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw ToolErrorC("cannot read \"" + path + "\"");
    return bytes;
}

void write_file(const std::string& path, const void* data, size_t size)
{
    if (path == "-") {
        use_binary_mode(stdout);
        const bool written = std::fwrite(data, 1, size, stdout) == size;
        // The flush stands first in the condition, so it runs even after a short write.
        if (std::fflush(stdout) != 0 || !written)
            throw ToolErrorC(std::string("cannot write standard output: ") + std::strerror(errno));
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw ToolErrorC("cannot create \"" + path + "\": " + std::strerror(errno));
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the disk only in fclose, so a full disk can show up here although
    // fwrite succeeded.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw ToolErrorC("cannot write \"" + path + "\"");
}

} // namespace zx::tools
