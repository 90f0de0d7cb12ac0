// Fuzz target: arbitrary bytes as a 64-bit Windows library image. The parser
// refuses it with a reason or hands out sections and directories inside the
// image, and page protections that cover it exactly; an accepted image of at
// most 16 MiB is then mapped at its own base and at another, with a resolver
// that finds every import but one name.
// Whatever a mapping hands out must lie inside the image: the entry point,
// the TLS template, index slot and callbacks, the exception table and every
// export found by position or by name. A refusal must say why and hand out
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "classes/pe_image.h"
#include "classes/pe_mapping.h"
#include "classes/pe_protections.h"

namespace {

constexpr uint32_t MAPPED_SIZE_MAX = 16u << 20;
constexpr uint64_t OTHER_BASE = 0x7FF612340000;
constexpr uint32_t POSITIONS_TRIED = 1024;

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

bool inside(uint64_t address, uint64_t size, uint64_t base, uint32_t imageSize)
{
    return address >= base && address - base <= imageSize && size <= imageSize - (address - base);
}

void check_image(const zx::PeImageC& image)
{
    uint64_t previousEnd = image.size_of_headers();
    for (const zx::PeSectionC& s : image.sections()) {
        if (s.m_u32Rva < previousEnd || uint64_t(s.m_u32Rva) + s.extent() > image.size_of_image())
            fault("a section lies outside the image or over another");
        if (s.copied_size() && uint64_t(s.m_u32RawOffset) + s.copied_size() > image.file_size())
            fault("a section's raw data lies outside the file");
        previousEnd = uint64_t(s.m_u32Rva) + s.extent();
    }
    for (const zx::PeDirectoryE which : {zx::PeDirectoryE::EXPORT, zx::PeDirectoryE::IMPORT,
                                         zx::PeDirectoryE::EXCEPTION, zx::PeDirectoryE::BASE_RELOCATION,
                                         zx::PeDirectoryE::TLS}) {
        const zx::PeDirectoryC& d = image.directory(which);
        if (d.present() && !image.section_holding(d.m_u32Rva, d.m_u32Size))
            fault("an accepted directory lies outside every section");
    }
    uint64_t covered = 0;
    for (const zx::PeProtectionRunC& run : zx::pe_page_protections(image, 0x1000)) {
        if (run.m_u32Rva != covered || run.m_u32Size == 0)
            fault("page protections leave a gap or overlap");
        covered += run.m_u32Size;
    }
    if (covered != image.size_of_image())
        fault("page protections do not cover the image");
}

void check_mapping(const zx::PeImageC& image, const zx::PeMappingC& mapping, bool mapped, uint64_t base)
{
    if (!mapped) {
        if (mapping.error() == zx::PeErrorE::NONE || mapping.reason().empty())
            fault("a refused mapping gives no reason");
        if (mapping.find_export(1) != 0 || mapping.find_export("zx_class_desc") != 0 || mapping.entry_point() != 0)
            fault("a refused mapping hands out addresses");
        return;
    }
    const uint32_t size = image.size_of_image();
    if (mapping.entry_point() && !inside(mapping.entry_point(), 1, base, size))
        fault("the entry point lies outside the image");
    const zx::PeTlsC& tls = mapping.tls();
    if (tls.m_u64TemplateStart != tls.m_u64TemplateEnd &&
        !inside(tls.m_u64TemplateStart, tls.m_u64TemplateEnd - tls.m_u64TemplateStart, base, size))
        fault("the TLS template lies outside the image");
    if (tls.m_u64IndexSlot && !inside(tls.m_u64IndexSlot, 4, base, size))
        fault("the TLS index slot lies outside the image");
    for (const uint64_t callback : tls.m_rCallbacks)
        if (!inside(callback, 1, base, size))
            fault("a TLS callback lies outside the image");
    if (uint64_t(mapping.exception_table_rva()) + uint64_t(mapping.exception_table_count()) * 12 > size)
        fault("the exception table lies outside the image");
    const zx::PeExportTableC& exports = mapping.exports();
    for (uint32_t p = 0; p < POSITIONS_TRIED && p < exports.function_count(); ++p)
        if (const uint64_t address = mapping.find_export(p); address && !inside(address, 1, base, size))
            fault("an export found by position lies outside the image");
    for (const char* name : {"zx_class_desc", "zx_class_count", "zx_version", "DllMain", ""})
        if (const uint64_t address = mapping.find_export(name); address && !inside(address, 1, base, size))
            fault("an export found by name lies outside the image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zx::PeImageC image;
    if (!image.parse(data, size)) {
        if (image.error() == zx::PeErrorE::NONE || image.reason().empty() || !image.sections().empty())
            fault("a refused image gives no reason or keeps sections");
        return 0;
    }
    check_image(image);
    if (image.size_of_image() > MAPPED_SIZE_MAX)
        return 0;

    // Every import resolves except one name, so the refusal is reached too.
    const zx::PeImportResolverF resolve = [](const zx::PeImportC& import) -> uint64_t {
        if (import.m_sName == "zx_missing")
            return 0;
        return 0x7FFE00000000 + import.m_u16Ordinal * 16 + import.m_sName.size();
    };
    for (const uint64_t base : {image.image_base(), OTHER_BASE}) {
        std::vector<uint8_t> buffer(image.size_of_image());
        zx::PeMappingC mapping;
        const bool mapped = mapping.map(image, data, size, buffer.data(), buffer.size(), base, resolve);
        check_mapping(image, mapping, mapped, base);
    }
    return 0;
}
