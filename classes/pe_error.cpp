/*
 * Turns a refusal into its fixed text and keeps the first one met during a check. A checker calls
 * fail() at the defect, which stores the id and builds the reason from pe_error_text() and the
 * detail, often formatted with pe_hex(). The recorded state then stays until clear(), so a fault
 * object that is reused must be cleared or replaced first.
 */
#include "classes/pe_error.h"

#include <cstdio>

namespace zx {

const char* pe_error_text(PeErrorE error)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // an id added without a text.
    switch (error) {
    case PeErrorE::NONE: return "no error";
    case PeErrorE::HEADERS_CUT: return "headers cut short";
    case PeErrorE::NOT_AN_IMAGE: return "no MZ header";
    case PeErrorE::NO_PE_SIGNATURE: return "no PE signature";
    case PeErrorE::WRONG_MACHINE: return "not an x86-64 image";
    case PeErrorE::NOT_PE32_PLUS: return "not a PE32+ image";
    case PeErrorE::NOT_A_LIBRARY: return "not a library";
    case PeErrorE::SECTION_COUNT_BAD: return "section count out of range";
    case PeErrorE::HEADER_SIZES_BAD: return "header sizes inconsistent";
    case PeErrorE::IMAGE_TOO_LARGE: return "image too large";
    case PeErrorE::SECTION_OUTSIDE_FILE: return "section raw data outside the file";
    case PeErrorE::SECTION_OUTSIDE_IMAGE: return "section outside the image";
    case PeErrorE::SECTIONS_OVERLAP: return "sections overlap";
    case PeErrorE::DIRECTORY_OUTSIDE: return "data directory outside every section";
    case PeErrorE::ENTRY_OUTSIDE: return "entry point outside every section";
    case PeErrorE::COUNT_TOO_LARGE: return "count too large";
    case PeErrorE::BUFFER_TOO_SMALL: return "mapping buffer smaller than the image";
    case PeErrorE::BASE_BAD: return "base address unusable";
    case PeErrorE::RELOCATIONS_MISSING: return "image cannot move: no relocations";
    case PeErrorE::RELOCATION_OUT_OF_RANGE: return "relocation block out of range";
    case PeErrorE::RELOCATION_TYPE_UNKNOWN: return "relocation type unknown";
    case PeErrorE::IMPORT_OUT_OF_RANGE: return "import table out of range";
    case PeErrorE::IMPORT_MISSING: return "import not found";
    case PeErrorE::EXPORT_OUT_OF_RANGE: return "export table out of range";
    case PeErrorE::TLS_OUT_OF_RANGE: return "TLS directory out of range";
    case PeErrorE::EXCEPTION_OUT_OF_RANGE: return "exception table out of range";
    }
    // Reached only for a value that matches no enumerator, such as one made by a cast.
    return "unknown error";
}

std::string pe_hex(uint64_t value)
{
    // The longest result is 0x, 16 digits and the NUL, 19 bytes, so 24 never truncates.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

bool PeFaultC::fail(PeErrorE error, const std::string& detail)
{
    if (!failed()) {
        m_eError = error;
        m_sReason = pe_error_text(error);
        if (!detail.empty())
            m_sReason += ": " + detail;
    }
    // False even when nothing new was recorded, so the caller's check still ends in failure.
    return false;
}

void PeFaultC::clear()
{
    m_eError = PeErrorE::NONE;
    m_sReason.clear();
}

} // namespace zx
