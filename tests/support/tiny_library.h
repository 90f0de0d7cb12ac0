// The mapper's reference library: a PE32+ DLL with every part the mapper
// handles, small enough to check byte for byte. Its code is a few bytes per
// function; the tests never run it.
//
//   .text    zx_version, zx_class_desc, zx_class_count, a TLS callback and
//            the entry point
//   .rdata   export table (ordinal base 5; positions 0..3 = version, desc,
//            count, a forwarder), import descriptors for KERNEL32.dll
//            (GetTickCount by name, ordinal 7; with a lookup table) and
//            msvcrt.dll (malloc; address table only), unwind data, TLS
//            directory
//   .data    a 64-bit and a 32-bit absolute address, both import address
//            tables, the TLS template, index slot and callback array
//   .pdata   two RUNTIME_FUNCTION entries
//   .bss     zeros only
//   .reloc   one block for .data, one for .rdata
#pragma once

#include <cstdint>

#include "tests/support/pe_writer.h"

namespace zx::test {

struct TinyLibraryC {
    PeWriterC m_rWriter{0x180000000};
    BytesT m_rFile;

    // RVAs of the parts the tests look at.
    uint32_t m_u32Version = 0, m_u32ClassDesc = 0, m_u32ClassCount = 0, m_u32TlsCallback = 0, m_u32Entry = 0;
    uint32_t m_u32ExportDirectory = 0, m_u32ExportFunctions = 0, m_u32ExportNames = 0, m_u32ExportOrdinals = 0;
    uint32_t m_u32ImportDirectory = 0, m_u32KernelLookup = 0, m_u32KernelSlots = 0, m_u32MsvcrtSlots = 0;
    uint32_t m_u32GetTickCountName = 0;
    uint32_t m_u32Word64 = 0, m_u32Word32 = 0;
    uint32_t m_u32TlsDirectory = 0, m_u32TlsTemplate = 0, m_u32TlsIndex = 0, m_u32TlsCallbacks = 0;
    uint32_t m_u32ExceptionTable = 0, m_u32UnwindInfo = 0;
    uint32_t m_u32Relocations = 0, m_u32RelocationsSize = 0;
    uint32_t m_u32Bss = 0;

    uint64_t image_base() const { return m_rWriter.image_base(); }
    // File offset of an RVA, for damaging the file.
    size_t at(uint32_t rva) const { return m_rWriter.file_offset(rva); }
};

TinyLibraryC make_tiny_library();

} // namespace zx::test
