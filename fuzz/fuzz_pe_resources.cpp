// Fuzz target: arbitrary bytes as a Windows program whose resource tree the
// player and `pack` read. A tree that opens must hand out only bytes inside
// the file and find each entry by its own type and name; the loader's
// layout of the same image must give the same entries. The writer must
// refuse a program whose resources the reader refused, and what it writes
// must reopen with the base's entries and the added one, and come out the
// same when written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "resources/pe_resource_tree.h"
#include "resources/pe_resource_writer.h"

namespace {

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

bool same_bytes(const zx::ResourceDataC& a, const zx::ResourceDataC& b)
{
    return a.m_uiSize == b.m_uiSize &&
           (a.m_uiSize == 0 || std::equal(a.m_pData, a.m_pData + a.m_uiSize, b.m_pData));
}

bool same_entry(const zx::PeResourceC& a, const zx::PeResourceC& b)
{
    return zx::pe_resource_id_equal(a.m_rType, b.m_rType) && zx::pe_resource_id_equal(a.m_rName, b.m_rName) &&
           a.m_u16Language == b.m_u16Language && same_bytes(a.m_rData, b.m_rData);
}

// Above this the loader's layout is not built: the input is at most 64 KiB.
constexpr uint32_t LOADED_IMAGE_MAX = 4u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zx::PeResourceTreeC tree;
    const zx::PeResourceStatusE status = tree.open(data, size);
    const std::vector<uint8_t> base(data, data + size);
    const std::vector<uint8_t> added = {'z', 'x'};
    zx::PeResourceWriterC writer;
    if (!writer.add("DMO", "DEMO", added))
        fault("the writer refuses a plain entry");
    std::vector<uint8_t> out;
    const bool written = writer.apply(base, out);

    if (status != zx::PeResourceStatusE::OK) {
        if (!tree.entries().empty() || tree.error().empty())
            fault("a refused tree has entries or no reason");
        if (written && status != zx::PeResourceStatusE::NO_RESOURCES)
            fault("the writer took a program whose resources the reader refused");
    }
    for (const zx::PeResourceC& e : tree.entries()) {
        const zx::ResourceDataC& d = e.m_rData;
        if (d.m_uiSize > size || d.m_pData < data || d.m_pData + d.m_uiSize > data + size)
            fault("an entry's bytes lie outside the file");
        if (!tree.find(e.m_rType, e.m_rName))
            fault("an entry is not found by its own type and name");
    }

    // The same image as the loader maps it: headers and raw section bytes.
    zx::PeImageC image;
    if (status == zx::PeResourceStatusE::OK && image.parse(data, size, zx::PeInputE::IMAGE_FILE) &&
        image.size_of_image() <= LOADED_IMAGE_MAX) {
        std::vector<uint8_t> loaded(image.size_of_image(), 0);
        std::copy(data, data + image.size_of_headers(), loaded.begin());
        for (const zx::PeSectionC& s : image.sections())
            std::copy(data + s.m_u32RawOffset, data + s.m_u32RawOffset + s.copied_size(), loaded.begin() + s.m_u32Rva);
        zx::PeResourceTreeC mapped;
        if (mapped.open(loaded.data(), loaded.size(), zx::PeInputE::LOADED_IMAGE) != zx::PeResourceStatusE::OK ||
            mapped.entries().size() != tree.entries().size())
            fault("the loader's layout gives other entries");
        for (size_t i = 0; i < tree.entries().size(); ++i)
            if (!same_entry(mapped.entries()[i], tree.entries()[i]))
                fault("the loader's layout gives another entry");
    }

    if (!written)
        return 0;
    zx::PeResourceTreeC again;
    if (again.open(out.data(), out.size()) != zx::PeResourceStatusE::OK)
        fault("a written program's resources do not reopen");
    const auto demo = again.find("DMO", "DEMO");
    if (!demo || !same_bytes(*demo, {added.data(), added.size()}))
        fault("the added entry is not there");
    size_t kept = 0;
    for (const zx::PeResourceC& e : tree.entries()) {
        if (zx::pe_resource_id_equal(e.m_rType, *zx::pe_resource_id("DMO", true)) &&
            zx::pe_resource_id_equal(e.m_rName, *zx::pe_resource_id("DEMO", false)))
            continue;
        ++kept;
        if (std::none_of(again.entries().begin(), again.entries().end(),
                         [&](const zx::PeResourceC& w) { return same_entry(w, e); }))
            fault("a base entry was lost");
    }
    if (again.entries().size() != kept + 1)
        fault("the written program has entries nobody added");
    std::vector<uint8_t> twice;
    if (!writer.apply(out, twice) || twice != out)
        fault("writing again changes the program");
    return 0;
}
