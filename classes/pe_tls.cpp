/*
 * Reads the TLS directory of a relocated image into a PeTlsC, following its callback list up to a
 * zero entry. The directory holds absolute addresses, so rva_in_section subtracts the base from
 * them, both to check them against the sections and to find the callback slots in `mapped`.
 * m_bPresent is set last: after a failure some fields may be filled, but the result is still not
 * present.
 */
#include "classes/pe_tls.h"

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr uint32_t DIRECTORY_SIZE = 40;
constexpr size_t T_TEMPLATE_START = 0;
constexpr size_t T_TEMPLATE_END = 8;
constexpr size_t T_INDEX = 16;
constexpr size_t T_CALLBACKS = 24;
constexpr size_t T_ZERO_FILL = 32;

// The RVA of [address, address + size) when a section holds all of it.
bool rva_in_section(const PeImageC& image, uint64_t base, uint64_t address, uint64_t size, uint64_t& rva)
{
    // An address below the base would otherwise wrap to a huge RVA.
    if (address < base)
        return false;
    rva = address - base;
    return image.section_holding(rva, size) != nullptr;
}

} // namespace

bool read_pe_tls(const PeImageC& image, const uint8_t* mapped, uint64_t base, PeTlsC& tls, PeFaultC& fault)
{
    tls = PeTlsC();
    const PeDirectoryC& dir = image.directory(PeDirectoryE::TLS);
    if (!dir.present())
        return true;
    if (dir.m_u32Size < DIRECTORY_SIZE)
        return fault.fail(PeErrorE::TLS_OUT_OF_RANGE, "directory of " + std::to_string(dir.m_u32Size) + " bytes");
    const uint8_t* d = mapped + dir.m_u32Rva;
    tls.m_u64TemplateStart = pe_u64(d + T_TEMPLATE_START);
    tls.m_u64TemplateEnd = pe_u64(d + T_TEMPLATE_END);
    tls.m_u64IndexSlot = pe_u64(d + T_INDEX);
    tls.m_u32ZeroFill = pe_u32(d + T_ZERO_FILL);
    const uint64_t callbacks = pe_u64(d + T_CALLBACKS);

    uint64_t rva = 0;
    // Only two zeros mean no template; one zero alone still goes through the checks.
    if (tls.m_u64TemplateStart != 0 || tls.m_u64TemplateEnd != 0) {
        // The order is tested first so that the length, end minus start, cannot wrap.
        if (tls.m_u64TemplateEnd < tls.m_u64TemplateStart ||
            !rva_in_section(image, base, tls.m_u64TemplateStart, tls.m_u64TemplateEnd - tls.m_u64TemplateStart, rva))
            return fault.fail(PeErrorE::TLS_OUT_OF_RANGE,
                              "template " + pe_hex(tls.m_u64TemplateStart) + " to " + pe_hex(tls.m_u64TemplateEnd));
    }
    if (tls.m_u64IndexSlot != 0 && !rva_in_section(image, base, tls.m_u64IndexSlot, 4, rva))
        return fault.fail(PeErrorE::TLS_OUT_OF_RANGE, "index slot " + pe_hex(tls.m_u64IndexSlot));
    // A directory without a callback list is valid and gives an empty m_rCallbacks.
    if (callbacks == 0) {
        tls.m_bPresent = true;
        return true;
    }
    for (uint32_t i = 0;; ++i) {
        if (i == PE_TLS_CALLBACK_MAX)
            return fault.fail(PeErrorE::COUNT_TOO_LARGE, "more than " + std::to_string(i) + " TLS callbacks");
        const uint64_t slot = callbacks + uint64_t(i) * 8;
        // `slot < callbacks` catches a sum that wrapped past 2^64. On success `rva` is the slot's
        // own, which the read below depends on.
        if (slot < callbacks || !rva_in_section(image, base, slot, 8, rva))
            return fault.fail(PeErrorE::TLS_OUT_OF_RANGE, "callback slot " + pe_hex(slot));
        const uint64_t callback = pe_u64(mapped + rva);
        if (callback == 0)
            break;
        // The length of a callback is not known, so only its start is looked up, with size 0. This
        // overwrites `rva`, which the next round sets again from its slot.
        if (!rva_in_section(image, base, callback, 0, rva))
            return fault.fail(PeErrorE::TLS_OUT_OF_RANGE, "callback " + pe_hex(callback));
        tls.m_rCallbacks.push_back(callback);
    }
    tls.m_bPresent = true;
    return true;
}

} // namespace zx
