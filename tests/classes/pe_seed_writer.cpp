// Writes the PE fuzz targets' seeds to the files named on the command line:
// the mapper's reference library (fuzz/corpus/pe_image/tiny.dll) and, when
// a second file is named, the small program with resources
// (fuzz/corpus/pe_resources/tiny.exe).
#include <cstdio>

#include "tests/support/tiny_library.h"
#include "tests/support/tiny_program.h"

namespace {

bool write(const char* path, const zx::test::BytesT& file)
{
    std::FILE* out = std::fopen(path, "wb");
    if (out && std::fwrite(file.data(), 1, file.size(), out) == file.size() && std::fclose(out) == 0)
        return true;
    std::fprintf(stderr, "zx_pe_seed_writer: cannot write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zx_pe_seed_writer LIBRARY_OUTPUT [PROGRAM_OUTPUT]\n");
        return 2;
    }
    if (!write(argv[1], zx::test::make_tiny_library().m_rFile))
        return 1;
    if (argc == 3 && !write(argv[2], zx::test::make_tiny_program().m_rFile))
        return 1;
    return 0;
}
