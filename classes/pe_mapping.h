// Maps a parsed PE32+ library image into memory the caller provides: the
// platform-free part of loading a library straight from the program's own
// memory. The caller (the Windows back end of LibraryC, or a test) reserves
// size_of_image() writable bytes, tells the mapper which address value they
// have, and afterwards sets section protections, registers the exception
// table, sets up TLS and calls the TLS callbacks and the entry point; all
// the addresses it needs are here, already relocated.
//
// Mapping copies the headers and sections, applies the base relocations,
// resolves every import through the caller, and reads the export, TLS and
// exception tables. Any defect refuses the image with a reason; the buffer's
// contents are then undefined and the caller frees it. No code of the image
// runs here. One thread at a time; lookups afterwards are read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "classes/pe_error.h"
#include "classes/pe_exports.h"
#include "classes/pe_image.h"
#include "classes/pe_imports.h"
#include "classes/pe_tls.h"

namespace zx {

class PeMappingC {
public:
    // Maps `image`, parsed from [file, file + fileSize), into
    // [buffer, buffer + bufferSize) whose first byte has the address value
    // `base`. The buffer must hold size_of_image() bytes.
    bool map(const PeImageC& image, const uint8_t* file, size_t fileSize, uint8_t* buffer, size_t bufferSize,
             uint64_t base, const PeImportResolverF& resolve);

    PeErrorE error() const { return m_rFault.m_eError; }
    const std::string& reason() const { return m_rFault.m_sReason; }

    uint64_t base() const { return m_u64Base; }
    // Address of the initialisation routine, 0 when the image has none.
    uint64_t entry_point() const { return m_u64EntryPoint; }
    const PeTlsC& tls() const { return m_rTls; }
    // The RUNTIME_FUNCTION entries (12 bytes each) the unwinder needs: their
    // RVA and count; every entry's code range and unwind data lie inside the
    // sections. Count 0 when the image has none.
    uint32_t exception_table_rva() const { return m_u32ExceptionRva; }
    uint32_t exception_table_count() const { return m_u32ExceptionCount; }
    const PeExportTableC& exports() const { return m_rExports; }

    // Address of an exported function, by name or by position in the export
    // address table (see PeExportTableC); 0 when absent.
    uint64_t find_export(std::string_view name) const;
    uint64_t find_export(uint32_t position) const;

private:
    bool map_into(const PeImageC& image, const uint8_t* file, size_t fileSize, uint8_t* buffer, size_t bufferSize,
                  uint64_t base, const PeImportResolverF& resolve);
    bool fail(PeErrorE error, const std::string& detail = {});
    bool read_exception_table(const PeImageC& image, const uint8_t* mapped);

    PeFaultC m_rFault;
    uint64_t m_u64Base = 0;
    uint64_t m_u64EntryPoint = 0;
    PeTlsC m_rTls;
    uint32_t m_u32ExceptionRva = 0;
    uint32_t m_u32ExceptionCount = 0;
    PeExportTableC m_rExports;
};

} // namespace zx
