// Looks up resources in its own executable and prints, for each TYPE NAME
// pair on the command line, "TYPE/NAME: SIZE bytes, fnv1a HASH" or
// "TYPE/NAME: missing (why)". Exit code 0 when all were found, else 1.
#include <cinttypes>
#include <cstdio>

#include "shell/resources.h"

namespace {

uint32_t fnv1a(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    int result = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto found = zx::find_resource(argv[i], argv[i + 1]);
        if (found) {
            std::printf("%s/%s: %zu bytes, fnv1a %08" PRIx32 "\n", argv[i], argv[i + 1], found->m_uiSize,
                        fnv1a(found->m_pData, found->m_uiSize));
        } else {
            const zx::ResourceFileC& program = zx::program_resources();
            const std::string& why = program.is_open() ? program.resources_error() : program.error();
            std::printf("%s/%s: missing (%s)\n", argv[i], argv[i + 1], why.empty() ? "no such resource" : why.c_str());
            result = 1;
        }
    }
    return result;
}
