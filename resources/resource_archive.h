// Resource archive: the player's embedded files (document, music, the two
// libraries, dialog picture, ...) travel in an archive appended to the end of
// the executable. ResourceArchiveC reads one from a read-only byte span
// without copying: lookups hand out pointers into that span, so the span must
// outlive the reader. ResourceArchiveWriterC builds one and appends it to an
// executable image, replacing an archive already there. Plain data, no
// platform code; one object is used by one thread at a time.
//
// Layout (integers little-endian; offsets marked "archive" count from the
// archive's first byte, which follows the executable proper):
//
//   header   "ZXRSHEAD" (8 bytes), u32 version, u32 zero          16 bytes
//   data     each entry's bytes, starting at a file offset that is a
//            multiple of 16 (zero padding between)
//   directory, one record per entry:
//            u64 data offset (archive), u64 data size,
//            u16 type length, u16 name length, type bytes, name bytes
//   trailer  u64 archive start (file offset), u64 directory offset
//            (archive), u64 directory size, u32 entry count, u32 version,
//            "ZXRSTAIL" (8 bytes)                                  40 bytes
//
// The trailer ends the file, so a reader finds the archive from the end.
// Types and names are 1 to 255 bytes without NUL and are compared ignoring
// ASCII case; no two entries share a type and name. `strip` drops appended
// data, so an executable is packed after stripping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zx {

constexpr uint32_t RESOURCE_ARCHIVE_VERSION = 1;
constexpr size_t RESOURCE_HEADER_SIZE = 16;
constexpr size_t RESOURCE_TRAILER_SIZE = 40;
constexpr size_t RESOURCE_RECORD_SIZE = 20; // fixed part of a directory record
constexpr size_t RESOURCE_DATA_ALIGNMENT = 16;
constexpr size_t RESOURCE_TEXT_MAX = 255;
constexpr uint32_t RESOURCE_ENTRY_MAX = 4096;

// Why an archive could not be read. NO_ARCHIVE is not damage: the data simply
// carries no archive (an executable that was never packed).
enum class ArchiveStatusE {
    OK,
    NO_ARCHIVE,
    TRAILER_TRUNCATED,
    UNSUPPORTED_VERSION,
    ARCHIVE_START_PAST_END,
    HEADER_MISSING,
    DIRECTORY_OUTSIDE,
    TOO_MANY_ENTRIES,
    RECORD_PAST_END,
    TEXT_LENGTH_BAD,
    TEXT_PAST_END,
    TEXT_HAS_NUL,
    DATA_OUTSIDE,
    DATA_OVERLAP,
    DUPLICATE_ENTRY,
    DIRECTORY_NOT_FILLED,
};

// A resource's bytes inside the mapped data; valid as long as that data.
struct ResourceDataC {
    const uint8_t* m_pData = nullptr;
    size_t m_uiSize = 0;
};

struct ResourceEntryC {
    std::string_view m_sType;
    std::string_view m_sName;
    ResourceDataC m_rData;
};

// ASCII case-insensitive equality of resource types and names.
bool resource_text_equal(std::string_view a, std::string_view b);

class ResourceArchiveC {
public:
    // Reads the archive at the end of [data, data + size). Everything is
    // checked before any entry is handed out; on failure the reader is empty
    // and status()/error() say why.
    ArchiveStatusE open(const void* data, size_t size);

    ArchiveStatusE status() const { return m_eStatus; }
    // "" when OK, else one line naming the defect (and the entry, if any).
    const std::string& error() const { return m_sError; }

    // The entry of that type and name, ignoring case; none when absent or
    // when the archive could not be read.
    std::optional<ResourceDataC> find(std::string_view type, std::string_view name) const;

    const std::vector<ResourceEntryC>& entries() const { return m_rEntries; }
    // File offset where the archive begins, that is, the size of the
    // executable without it; the whole size when there is no archive.
    uint64_t archive_start() const { return m_ui64ArchiveStart; }

private:
    ArchiveStatusE fail(ArchiveStatusE status, std::string text);

    ArchiveStatusE m_eStatus = ArchiveStatusE::NO_ARCHIVE;
    std::string m_sError;
    std::vector<ResourceEntryC> m_rEntries;
    uint64_t m_ui64ArchiveStart = 0;
};

class ResourceArchiveWriterC {
public:
    // Adds one entry (the bytes are copied). Fails with error() when the type
    // or name is empty, longer than RESOURCE_TEXT_MAX, holds a NUL, or
    // repeats an entry already added (ignoring case).
    bool add(std::string_view type, std::string_view name, const void* data, size_t size);
    bool add(std::string_view type, std::string_view name, const std::vector<uint8_t>& bytes)
    {
        return add(type, name, bytes.data(), bytes.size());
    }

    // The archive's bytes for placing at file offset startOffset (entry data
    // are aligned to absolute file offsets).
    std::vector<uint8_t> build(uint64_t startOffset) const;

    // Appends the archive to an executable image. An archive already at the
    // end of the image is replaced, so a packed program can be packed again;
    // an image ending in a damaged archive is refused (its real end is
    // unknown) and left unchanged.
    bool append_to(std::vector<uint8_t>& image);

    const std::string& error() const { return m_sError; }
    size_t entry_count() const { return m_rEntries.size(); }

private:
    struct PendingC {
        std::string m_sType;
        std::string m_sName;
        std::vector<uint8_t> m_rBytes;
    };
    std::vector<PendingC> m_rEntries;
    std::string m_sError;
};

// Fixed description of a status, e.g. "no resource archive".
const char* archive_status_text(ArchiveStatusE status);

} // namespace zx
