/*
 * Walks the relocation blocks, each a page RVA followed by 16-bit entries, and adds the distance
 * to the word each entry points at. A block's header is checked before its entries are used, but
 * words are patched as the walk goes. Since the distance is added to what is already there, a
 * second run over the same bytes would shift them twice.
 */
#include "classes/pe_relocations.h"

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr uint32_t BLOCK_HEADER_SIZE = 8;
// A block covers one 4 KiB page; linkers write at most one entry per
// offset, plus one padding entry.
constexpr uint32_t BLOCK_SIZE_MAX = BLOCK_HEADER_SIZE + 2 * (4096 + 1);
constexpr uint16_t FILE_RELOCS_STRIPPED = 0x0001;

} // namespace

bool apply_pe_relocations(const PeImageC& image, uint8_t* mapped, uint64_t delta, PeFaultC& fault)
{
    const PeDirectoryC& dir = image.directory(PeDirectoryE::BASE_RELOCATION);
    // The stripped flag counts as having no relocations even when a directory is present.
    if (!dir.present() || (image.characteristics() & FILE_RELOCS_STRIPPED)) {
        if (delta != 0)
            return fault.fail(PeErrorE::RELOCATIONS_MISSING);
        return true;
    }
    // The directory lies inside a section, hence inside the mapped image.
    const uint64_t sizeOfImage = image.size_of_image();
    const uint64_t end = uint64_t(dir.m_u32Rva) + dir.m_u32Size;
    uint64_t at = dir.m_u32Rva;
    while (at < end) {
        if (end - at < BLOCK_HEADER_SIZE)
            return fault.fail(PeErrorE::RELOCATION_OUT_OF_RANGE, "block header cut at " + pe_hex(at));
        const uint32_t page = pe_u32(mapped + at);
        const uint32_t blockSize = pe_u32(mapped + at + 4);
        // The lower bound also keeps the walk moving, as a size of 0 would leave `at` in place
        // forever. Exactly 8 is a block without entries, and an even size keeps the 2-byte entries
        // whole.
        if (blockSize < BLOCK_HEADER_SIZE || blockSize > end - at || blockSize > BLOCK_SIZE_MAX ||
            blockSize % 2 != 0)
            return fault.fail(PeErrorE::RELOCATION_OUT_OF_RANGE,
                              "block at " + pe_hex(at) + " of " + pe_hex(blockSize) + " bytes");
        if (page >= sizeOfImage)
            return fault.fail(PeErrorE::RELOCATION_OUT_OF_RANGE,
                              "block at " + pe_hex(at) + " for page " + pe_hex(page));
        for (uint64_t e = at + BLOCK_HEADER_SIZE; e < at + blockSize; e += 2) {
            const uint16_t entry = pe_u16(mapped + e);
            // The top 4 bits are the type and the low 12 the offset: entry 0xA123 on page 0x2000
            // is type 10 at 0x2123.
            const uint16_t type = entry >> 12;
            const uint64_t target = uint64_t(page) + (entry & 0x0FFF);
            uint64_t width = 0;
            switch (type) {
            // Goes on to the next entry, so padding is never held to the range check below.
            case PE_RELOCATION_ABSOLUTE: continue;
            case PE_RELOCATION_HIGHLOW: width = 4; break;
            case PE_RELOCATION_DIR64: width = 8; break;
            default:
                return fault.fail(PeErrorE::RELOCATION_TYPE_UNKNOWN,
                                  "type " + std::to_string(type) + " at " + pe_hex(target));
            }
            // The whole word must fit: in an image of 0x3000 bytes, an 8-byte target at 0x2FF9
            // would end at 0x3001 and is refused.
            if (target + width > sizeOfImage)
                return fault.fail(PeErrorE::RELOCATION_OUT_OF_RANGE, "target " + pe_hex(target));
            if (width == 8)
                pe_put_u64(mapped + target, pe_u64(mapped + target) + delta);
            else
                pe_put_u32(mapped + target, pe_u32(mapped + target) + uint32_t(delta));
        }
        at += blockSize;
    }
    return true;
}

} // namespace zx
