/*
 * Builds a three-section PE32+ image in memory and returns it together with the dialog and
 * manifest bytes placed in its resources, so that both sides of a comparison come from one call.
 */
#include "tests/support/tiny_program.h"

#include "resources/pe_resource_writer.h"

namespace zx::test {

TinyProgramC make_tiny_program(bool tightHeaders)
{
    TinyProgramC p;
    p.m_rDialog101 = BytesT(60, 101);
    p.m_rDialog102 = BytesT(70, 102);
    p.m_rManifest = {'<', 'x', '/', '>'};
    const BytesT demo = {'o', 'l', 'd'};
    constexpr uint16_t US_ENGLISH = 0x409;
    PeWriterC w(0x140000000ull);
    w.put(w.add_section(".text", 0x60000020), {0xC3});
    const size_t rsrc = w.add_section(".rsrc", 0x40000040);
    const std::vector<PeResourceC> entries = {
        {*pe_resource_id("DIALOG", true), *pe_resource_id("101", false), US_ENGLISH, 0,
         {p.m_rDialog101.data(), p.m_rDialog101.size()}},
        {*pe_resource_id("DIALOG", true), *pe_resource_id("102", false), US_ENGLISH, 0,
         {p.m_rDialog102.data(), p.m_rDialog102.size()}},
        {*pe_resource_id("MANIFEST", true), *pe_resource_id("1", false), US_ENGLISH, 0,
         {p.m_rManifest.data(), p.m_rManifest.size()}},
        {*pe_resource_id("DMO", true), *pe_resource_id("DEMO", false), US_ENGLISH, 0, {demo.data(), demo.size()}},
    };
    // Resource data entries hold RVAs, not offsets within the section, so the section needs its
    // address before the tree can be laid out.
    const BytesT tree = PeResourceWriterC::build_section(entries, w.section_rva(rsrc));
    w.put(rsrc, tree, 1);
    w.set_directory(PeDirectoryE::RESOURCE, w.section_rva(rsrc), uint32_t(tree.size()));
    w.put(w.add_section(".reloc", 0x42000040), BytesT(12, 0));
    p.m_rFile = w.build();
    // Offset 60 of the optional header is SizeOfHeaders; it is cut back to the end of the table
    // for .text, .rsrc and .reloc.
    if (tightHeaders)
        set_le(p.m_rFile, PeWriterC::OPTIONAL_HEADER_AT + 60, 4,
               PeWriterC::SECTION_TABLE_AT + 3 * PeWriterC::SECTION_HEADER_SIZE);
    return p;
}

} // namespace zx::test
