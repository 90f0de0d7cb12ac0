// A small 64-bit Windows program as a linker lays one out: code, its
// resources (dialogs 101 and 102 and a manifest in US English, a document
// under a named type), then relocations. `pack` tests start from it and the
// resource fuzz target's seed (fuzz/corpus/pe_resources/tiny.exe) is it.
#pragma once

#include "tests/support/pe_writer.h"

namespace zx::test {

struct TinyProgramC {
    BytesT m_rFile;
    BytesT m_rDialog101;
    BytesT m_rDialog102;
    BytesT m_rManifest;
};

// With `tightHeaders` the headers end with the section table, leaving no
// room for one more section header.
TinyProgramC make_tiny_program(bool tightHeaders = false);

} // namespace zx::test
