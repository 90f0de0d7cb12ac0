// The platform-free half of ResourceFileC: telling a Windows program from
// one that may end in an archive, reading either, and moving the object.
// Mapping and unmapping files are the back ends' (resources_elf.cpp,
// resources_pe.cpp).
#include "resources/resources.h"

#include "classes/pe_bytes.h"

namespace zx {

ResourceFileC::ResourceFileC(ResourceFileC&& other) noexcept
{
    *this = std::move(other);
}

ResourceFileC& ResourceFileC::operator=(ResourceFileC&& other) noexcept
{
    if (this != &other) {
        close();
        // The entries point into the mapping, which does not move.
        m_pMapping = other.m_pMapping;
        m_uiSize = other.m_uiSize;
        m_bOpen = other.m_bOpen;
        m_bLoadedImage = other.m_bLoadedImage;
        m_bPe = other.m_bPe;
        m_rArchive = std::move(other.m_rArchive);
        m_rPeTree = std::move(other.m_rPeTree);
        m_sError = std::move(other.m_sError);
        other.m_pMapping = nullptr;
        other.m_uiSize = 0;
        other.m_bOpen = false;
        other.m_bLoadedImage = false;
        other.m_bPe = false;
        other.m_rArchive = ResourceArchiveC();
        other.m_rPeTree = PeResourceTreeC();
    }
    return *this;
}

void ResourceFileC::read_resources(PeInputE input)
{
    const uint8_t* bytes = data();
    m_bPe = m_uiSize >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    m_rArchive = ResourceArchiveC();
    m_rPeTree = PeResourceTreeC();
    if (m_bPe)
        m_rPeTree.open(bytes, m_uiSize, input);
    else
        m_rArchive.open(m_pMapping, m_uiSize);
}

bool ResourceFileC::open_loaded_image(const void* base)
{
    close();
    m_sError.clear();
    // The loader checked these headers; only their place and the image's
    // size are taken here, the tree reader checks the rest.
    const uint8_t* image = static_cast<const uint8_t*>(base);
    constexpr size_t SIZE_OF_IMAGE_AT = 4 + 20 + 56; // from the PE signature
    if (!image || image[0] != 'M' || image[1] != 'Z') {
        m_sError = "no program image is loaded there";
        return false;
    }
    const uint8_t* nt = image + pe_u32(image + 0x3C);
    if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) {
        m_sError = "no program image is loaded there";
        return false;
    }
    m_pMapping = const_cast<void*>(base);
    m_uiSize = pe_u32(nt + SIZE_OF_IMAGE_AT);
    m_bLoadedImage = true;
    m_bOpen = true;
    read_resources(PeInputE::LOADED_IMAGE);
    return true;
}

std::optional<ResourceDataC> ResourceFileC::find(std::string_view type, std::string_view name) const
{
    return m_bPe ? m_rPeTree.find(type, name) : m_rArchive.find(type, name);
}

const std::string& ResourceFileC::resources_error() const
{
    return m_bPe ? m_rPeTree.error() : m_rArchive.error();
}

} // namespace zx
