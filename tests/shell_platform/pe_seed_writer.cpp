// Writes the PE mapper's reference library to the file named on the command
// line: the fuzz target's seed is made with it.
#include <cstdio>

#include "tiny_library.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zx_pe_seed_writer OUTPUT\n");
        return 2;
    }
    const zx::test::BytesT file = zx::test::make_tiny_library().m_rFile;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "zx_pe_seed_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
