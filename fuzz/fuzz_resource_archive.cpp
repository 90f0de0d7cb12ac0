// Fuzz target: arbitrary bytes as a program file whose end may carry the
// player's resource archive. An archive that opens must hand out only bytes
// inside the file, find each entry by its type and name in any case, give
// the dialog picture's header a look as the player does, and survive being
// written again: appended to the same file it reopens with the same
// entries. A damaged archive must be refused by the writer too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ppm_picture.h"
#include "resources/resource_archive.h"
#include "shell/resource_export.h"

namespace {

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool same_bytes(const zx::ResourceDataC& a, const zx::ResourceDataC& b)
{
    return a.m_uiSize == b.m_uiSize &&
           (a.m_uiSize == 0 || std::equal(a.m_pData, a.m_pData + a.m_uiSize, b.m_pData));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zx::ResourceArchiveC archive;
    const zx::ArchiveStatusE status = archive.open(data, size);
    zx::ResourceArchiveWriterC writer;
    std::vector<uint8_t> image(data, data + size);
    if (status != zx::ArchiveStatusE::OK) {
        if (!archive.entries().empty() || archive.error().empty())
            fault("a refused archive has entries or no reason");
        // The packer appends to a program without an archive and refuses a
        // damaged one, leaving it as it was.
        const bool appended = writer.append_to(image);
        if (appended != (status == zx::ArchiveStatusE::NO_ARCHIVE))
            fault("the writer disagrees with the reader about the program's end");
        if (!appended && image != std::vector<uint8_t>(data, data + size))
            fault("a refused append changed the program");
        return 0;
    }
    if (archive.archive_start() > size)
        fault("the archive starts past the end");
    for (const zx::ResourceEntryC& entry : archive.entries()) {
        const zx::ResourceDataC& bytes = entry.m_rData;
        if (bytes.m_pData < data + archive.archive_start() || bytes.m_uiSize > size ||
            bytes.m_pData + bytes.m_uiSize > data + size)
            fault("an entry's bytes lie outside the file");
        const auto found = archive.find(upper(entry.m_sType), upper(entry.m_sName));
        if (!found || found->m_pData != bytes.m_pData || found->m_uiSize != bytes.m_uiSize)
            fault("an entry is not found by its own type and name");
        if (!writer.add(entry.m_sType, entry.m_sName, bytes.m_pData, bytes.m_uiSize))
            fault("the writer refuses an entry the reader accepted");
    }
    if (const auto picture = archive.find(zx::RES_TYPE_BITMAP, zx::RES_DIALOG_PICTURE)) {
        const zx::DialogPictureC dialog = zx::picture_from_ppm(picture->m_pData, picture->m_uiSize);
        if (dialog.m_pRgb && (!dialog.usable() || dialog.m_pRgb < picture->m_pData ||
                              dialog.m_pRgb + dialog.m_uiSize > picture->m_pData + picture->m_uiSize))
            fault("the dialog picture's pixels lie outside its resource");
    }

    if (!writer.append_to(image))
        fault("the writer cannot replace an archive the reader accepted");
    zx::ResourceArchiveC again;
    if (again.open(image.data(), image.size()) != zx::ArchiveStatusE::OK ||
        again.archive_start() != archive.archive_start() ||
        again.entries().size() != archive.entries().size())
        fault("a rewritten archive does not reopen as it was");
    for (size_t i = 0; i < archive.entries().size(); ++i) {
        const zx::ResourceEntryC& a = archive.entries()[i];
        const zx::ResourceEntryC& b = again.entries()[i];
        if (a.m_sType != b.m_sType || a.m_sName != b.m_sName || !same_bytes(a.m_rData, b.m_rData))
            fault("a rewritten archive changed an entry");
    }
    return 0;
}
