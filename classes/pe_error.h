// Why a PE32+ library image is refused: one id per defect, for tests to
// match, and a one-line reason (the defect and where it sits) for the debug
// output. The user never sees these: a library that cannot be mapped ends
// the player with its own fixed message.
#pragma once

#include <cstdint>
#include <string>

namespace zx {

enum class PeErrorE {
    NONE,
    HEADERS_CUT,
    NOT_AN_IMAGE,
    NO_PE_SIGNATURE,
    WRONG_MACHINE,
    NOT_PE32_PLUS,
    NOT_A_LIBRARY,
    SECTION_COUNT_BAD,
    HEADER_SIZES_BAD,
    IMAGE_TOO_LARGE,
    SECTION_OUTSIDE_FILE,
    SECTION_OUTSIDE_IMAGE,
    SECTIONS_OVERLAP,
    DIRECTORY_OUTSIDE,
    ENTRY_OUTSIDE,
    COUNT_TOO_LARGE,
    BUFFER_TOO_SMALL,
    BASE_BAD,
    RELOCATIONS_MISSING,
    RELOCATION_OUT_OF_RANGE,
    RELOCATION_TYPE_UNKNOWN,
    IMPORT_OUT_OF_RANGE,
    IMPORT_MISSING,
    EXPORT_OUT_OF_RANGE,
    TLS_OUT_OF_RANGE,
    EXCEPTION_OUT_OF_RANGE,
};

// Fixed description of an id, e.g. "relocation type unknown".
const char* pe_error_text(PeErrorE error);

// "0x1a2b": offsets, addresses and values in reasons.
std::string pe_hex(uint64_t value);

// The first refusal met, kept with its reason: the id's text, then ": " and
// the detail when one is given.
struct PeFaultC {
    PeErrorE m_eError = PeErrorE::NONE;
    std::string m_sReason;

    // Records a refusal (a later one never replaces the first) and returns
    // false, so a check reads `return fault.fail(...)`.
    bool fail(PeErrorE error, const std::string& detail = {});
    bool failed() const { return m_eError != PeErrorE::NONE; }
    void clear();
};

} // namespace zx
