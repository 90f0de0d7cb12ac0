// Resource archive reader and writer. The reader trusts nothing it reads:
// every offset, size and count is checked against the span (with arithmetic
// that cannot wrap) before an entry is handed out, and counts are bounded by
// the directory's own size, so a damaged archive costs at most a few
// allocations the size of its directory.
#include "resources/resource_archive.h"

#include <algorithm>
#include <cstring>

namespace zx {

namespace {

// Eight characters each without a closing NUL, so they are compared and copied by MAGIC_SIZE, not
// as C strings.
constexpr char HEADER_MAGIC[8] = {'Z', 'X', 'R', 'S', 'H', 'E', 'A', 'D'};
constexpr char TRAILER_MAGIC[8] = {'Z', 'X', 'R', 'S', 'T', 'A', 'I', 'L'};
constexpr size_t MAGIC_SIZE = sizeof TRAILER_MAGIC;

// Trailer fields, counted from the trailer's first byte.
constexpr size_t TRAILER_ARCHIVE_START = 0;
constexpr size_t TRAILER_DIRECTORY_OFFSET = 8;
constexpr size_t TRAILER_DIRECTORY_SIZE = 16;
constexpr size_t TRAILER_ENTRY_COUNT = 24;
constexpr size_t TRAILER_VERSION = 28;
constexpr size_t TRAILER_MAGIC_AT = 32;

// The smallest record: fixed part plus a one-byte type and a one-byte name.
constexpr size_t RECORD_MIN_SIZE = RESOURCE_RECORD_SIZE + 2;

// The magic must be the trailer's last field (32 + 8 = 40), because open() looks for it in the
// final eight bytes of the data.
static_assert(TRAILER_MAGIC_AT + MAGIC_SIZE == RESOURCE_TRAILER_SIZE);

// Puts the value together byte by byte, so it works at any address and on any host byte order.
// Records follow texts of varying length and are often unaligned. The caller checks the bounds.
uint16_t read_u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read_u32(const uint8_t* p)
{
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t read_u64(const uint8_t* p)
{
    return uint64_t(read_u32(p)) | (uint64_t(read_u32(p + 4)) << 32);
}

// Low byte first, the inverse of read_u16: 0x1234 is stored as 34 12.
void put_u16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void put_u64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Ignores the locale, so two texts compare the same on every machine. Bytes from 0x80 up pass
// unchanged.
char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Orders texts ignoring ASCII case; used to find duplicates in O(n log n).
int compare_folded(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that the order does not depend on whether plain char is signed.
        const unsigned char ca = static_cast<unsigned char>(fold(a[i]));
        const unsigned char cb = static_cast<unsigned char>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When the common part is equal the shorter text sorts first: "icon" comes before "ICONS".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Gives, for example, "entry 3, icon/main". While a record's texts are still unchecked, open()
// passes empty ones, so that raw bytes from the file stay out of the message.
std::string entry_label(size_t index, std::string_view type, std::string_view name)
{
    std::string s = "entry " + std::to_string(index);
    if (!type.empty() && !name.empty()) {
        s += ", ";
        s.append(type);
        s += '/';
        s.append(name);
    }
    return s;
}

// Empty when the text may name a resource, else why not.
std::string check_text(const char* what, std::string_view text)
{
    // These are the limits open() enforces on a record's texts, so text accepted here can be read
    // back.
    if (text.empty())
        return std::string("resource ") + what + " is empty";
    if (text.size() > RESOURCE_TEXT_MAX)
        return std::string("resource ") + what + " is longer than " + std::to_string(RESOURCE_TEXT_MAX) + " bytes";
    if (text.find('\0') != std::string_view::npos)
        return std::string("resource ") + what + " holds a NUL byte";
    return {};
}

} // namespace

// Uses the same comparison as the duplicate search in open(), so texts equal here also count as
// equal in that sort.
bool resource_text_equal(std::string_view a, std::string_view b)
{
    return compare_folded(a, b) == 0;
}

const char* archive_status_text(ArchiveStatusE status)
{
    // Without a default label a compiler can warn about a status that has no text; the return
    // below the switch serves values outside the enumeration.
    switch (status) {
    case ArchiveStatusE::OK: return "no error";
    case ArchiveStatusE::NO_ARCHIVE: return "no resource archive";
    case ArchiveStatusE::TRAILER_TRUNCATED: return "resource archive damaged: trailer cut short";
    case ArchiveStatusE::UNSUPPORTED_VERSION: return "resource archive version not supported";
    case ArchiveStatusE::ARCHIVE_START_PAST_END: return "resource archive damaged: archive start past the end";
    case ArchiveStatusE::HEADER_MISSING: return "resource archive damaged: no header at the archive start";
    case ArchiveStatusE::DIRECTORY_OUTSIDE: return "resource archive damaged: directory does not fit before the trailer";
    case ArchiveStatusE::TOO_MANY_ENTRIES: return "resource archive damaged: entry count too large";
    case ArchiveStatusE::RECORD_PAST_END: return "resource archive damaged: record past the directory end";
    case ArchiveStatusE::TEXT_LENGTH_BAD: return "resource archive damaged: type or name length out of range";
    case ArchiveStatusE::TEXT_PAST_END: return "resource archive damaged: type or name past the directory end";
    case ArchiveStatusE::TEXT_HAS_NUL: return "resource archive damaged: type or name holds a NUL byte";
    case ArchiveStatusE::DATA_OUTSIDE: return "resource archive damaged: entry data outside the data area";
    case ArchiveStatusE::DATA_OVERLAP: return "resource archive damaged: entry data overlap";
    case ArchiveStatusE::DUPLICATE_ENTRY: return "resource archive damaged: type and name repeated";
    case ArchiveStatusE::DIRECTORY_NOT_FILLED: return "resource archive damaged: bytes after the last record";
    }
    return "resource archive damaged";
}

// ---------------------------------------------------------------------------
// Reader

ArchiveStatusE ResourceArchiveC::fail(ArchiveStatusE status, std::string detail)
{
    // The archive start stays as open() set it, so after a failure archive_start() still gives the
    // full size passed in.
    m_rEntries.clear();
    m_eStatus = status;
    m_sError = archive_status_text(status);
    if (!detail.empty())
        m_sError += " (" + detail + ")";
    return status;
}

// Works inwards from the end: trailer, header, directory records, then the checks across entries.
// Each stage relies on values the earlier ones have bounded, so the order of the checks matters.
// Entries collect in a local vector and reach the object only after the last check.
ArchiveStatusE ResourceArchiveC::open(const void* data, size_t size)
{
    m_rEntries.clear();
    m_sError.clear();
    // Set before the first check because append_to() depends on it: for an image without an
    // archive, resizing to archive_start() must change nothing.
    m_ui64ArchiveStart = size;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes)
        size = 0;

    // Tested before the full trailer size, since data without the magic is merely unpacked, while
    // the magic in fewer than 40 bytes is damage. The size comparison comes first so that the
    // subtraction cannot wrap.
    if (size < MAGIC_SIZE || std::memcmp(bytes + size - MAGIC_SIZE, TRAILER_MAGIC, MAGIC_SIZE) != 0)
        return fail(ArchiveStatusE::NO_ARCHIVE, {});
    if (size < RESOURCE_TRAILER_SIZE)
        return fail(ArchiveStatusE::TRAILER_TRUNCATED, std::to_string(size) + " bytes");

    const size_t trailerAt = size - RESOURCE_TRAILER_SIZE;
    const uint8_t* trailer = bytes + trailerAt;
    const uint64_t archiveStart = read_u64(trailer + TRAILER_ARCHIVE_START);
    const uint64_t dirOffset = read_u64(trailer + TRAILER_DIRECTORY_OFFSET);
    const uint64_t dirSize = read_u64(trailer + TRAILER_DIRECTORY_SIZE);
    const uint32_t count = read_u32(trailer + TRAILER_ENTRY_COUNT);
    const uint32_t version = read_u32(trailer + TRAILER_VERSION);

    // Rejected before any offset is used, because the layout read below is that of this one
    // version.
    if (version != RESOURCE_ARCHIVE_VERSION)
        return fail(ArchiveStatusE::UNSUPPORTED_VERSION, "version " + std::to_string(version));
    // The first comparison keeps the subtraction from wrapping, the second leaves room for the
    // header read below. For 100 bytes of data the trailer is at 60, so 44 is the last start
    // accepted.
    if (archiveStart > trailerAt || trailerAt - archiveStart < RESOURCE_HEADER_SIZE)
        return fail(ArchiveStatusE::ARCHIVE_START_PAST_END, "start " + std::to_string(archiveStart));

    // From here on every offset is relative to the archive's first byte and
    // the archive (without its trailer) is `archiveSize` bytes long.
    const uint8_t* archive = bytes + archiveStart;
    const uint64_t archiveSize = trailerAt - archiveStart;
    // Confirms that the stored file offset still leads to the archive; it would not after bytes
    // were inserted or removed ahead of it.
    if (std::memcmp(archive, HEADER_MAGIC, MAGIC_SIZE) != 0 || read_u32(archive + 8) != version ||
        read_u32(archive + 12) != 0)
        return fail(ArchiveStatusE::HEADER_MISSING, "start " + std::to_string(archiveStart));
    // The directory must end exactly where the trailer begins, hence the equality. An archive
    // without entries passes with offset 16 and size 0.
    if (dirOffset < RESOURCE_HEADER_SIZE || dirOffset > archiveSize || dirSize != archiveSize - dirOffset)
        return fail(ArchiveStatusE::DIRECTORY_OUTSIDE,
                    "offset " + std::to_string(dirOffset) + ", size " + std::to_string(dirSize));
    // Limits the count before reserve() allocates for it. A record takes at least 22 bytes, so a
    // directory of 220 bytes can hold no more than 10.
    if (count > RESOURCE_ENTRY_MAX || count > dirSize / RECORD_MIN_SIZE)
        return fail(ArchiveStatusE::TOO_MANY_ENTRIES, std::to_string(count) + " entries");

    const uint8_t* dir = archive + dirOffset;
    std::vector<ResourceEntryC> entries;
    entries.reserve(count);
    uint64_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // `at` never passes dirSize, because each advance follows a test of the bytes left; the
        // subtraction therefore cannot wrap.
        if (dirSize - at < RESOURCE_RECORD_SIZE)
            return fail(ArchiveStatusE::RECORD_PAST_END, entry_label(i, {}, {}));
        const uint8_t* record = dir + at;
        const uint64_t offset = read_u64(record);
        const uint64_t length = read_u64(record + 8);
        const size_t typeLength = read_u16(record + 16);
        const size_t nameLength = read_u16(record + 18);
        at += RESOURCE_RECORD_SIZE;
        if (typeLength == 0 || typeLength > RESOURCE_TEXT_MAX || nameLength == 0 || nameLength > RESOURCE_TEXT_MAX)
            return fail(ArchiveStatusE::TEXT_LENGTH_BAD, entry_label(i, {}, {}) + ", lengths " +
                        std::to_string(typeLength) + " and " + std::to_string(nameLength));
        // Both lengths are at most 255 by now, so their sum cannot overflow.
        if (dirSize - at < typeLength + nameLength)
            return fail(ArchiveStatusE::TEXT_PAST_END, entry_label(i, {}, {}));
        const std::string_view type(reinterpret_cast<const char*>(dir + at), typeLength);
        const std::string_view name(reinterpret_cast<const char*>(dir + at + typeLength), nameLength);
        at += typeLength + nameLength;
        if (type.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos)
            return fail(ArchiveStatusE::TEXT_HAS_NUL, entry_label(i, {}, {}));
        // Entry data lie between the header and the directory.
        if (offset < RESOURCE_HEADER_SIZE || offset > dirOffset || length > dirOffset - offset)
            return fail(ArchiveStatusE::DATA_OUTSIDE, entry_label(i, type, name));
        // The cast loses nothing: the length was just bounded by the data area, which lies inside
        // a span measured in size_t.
        entries.push_back({type, name, {archive + offset, static_cast<size_t>(length)}});
    }
    // Without this test a count that is too low would silently hide the records after it.
    if (at != dirSize)
        return fail(ArchiveStatusE::DIRECTORY_NOT_FILLED, std::to_string(dirSize - at) + " bytes");

    // Each byte of data belongs to one entry at most. Empty entries own no
    // bytes, so they may sit anywhere in the data area.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    // In address order a single running end is enough to find an overlap. Indices are sorted
    // instead of the entries, which keep their directory order for entries() and for the error
    // labels.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return entries[a].m_rData.m_pData < entries[b].m_rData.m_pData;
    });
    const uint8_t* claimedEnd = nullptr;
    for (uint32_t i : order) {
        const ResourceDataC& d = entries[i].m_rData;
        if (d.m_uiSize == 0)
            continue;
        // Data at 16 with size 24 claims up to 40, so a next entry at 32 is refused, while one at
        // 40 just touches and passes.
        if (claimedEnd && d.m_pData < claimedEnd)
            return fail(ArchiveStatusE::DATA_OVERLAP, entry_label(i, entries[i].m_sType, entries[i].m_sName));
        claimedEnd = d.m_pData + d.m_uiSize;
    }

    // Sorting by type and then name puts equal pairs side by side, so comparing neighbours finds
    // every repetition.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int byType = compare_folded(entries[a].m_sType, entries[b].m_sType);
        if (byType != 0)
            return byType < 0;
        return compare_folded(entries[a].m_sName, entries[b].m_sName) < 0;
    });
    for (size_t k = 1; k < order.size(); ++k) {
        const ResourceEntryC& a = entries[order[k - 1]];
        const ResourceEntryC& b = entries[order[k]];
        if (resource_text_equal(a.m_sType, b.m_sType) && resource_text_equal(a.m_sName, b.m_sName)) {
            // std::sort may leave equal elements in either order, so the higher directory index is
            // chosen as the one that repeats.
            const uint32_t later = std::max(order[k - 1], order[k]);
            return fail(ArchiveStatusE::DUPLICATE_ENTRY,
                        entry_label(later, entries[later].m_sType, entries[later].m_sName));
        }
    }

    // The views point into the caller's data, not into the vector, so the move leaves them valid.
    m_rEntries = std::move(entries);
    m_ui64ArchiveStart = archiveStart;
    m_eStatus = ArchiveStatusE::OK;
    return m_eStatus;
}

std::optional<ResourceDataC> ResourceArchiveC::find(std::string_view type, std::string_view name) const
{
    // At most one entry can match, as open() refuses duplicates. An entry without bytes gives a
    // result of size 0, which differs from the nullopt for an absent one.
    for (const ResourceEntryC& e : m_rEntries) {
        if (resource_text_equal(e.m_sType, type) && resource_text_equal(e.m_sName, name))
            return e.m_rData;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Writer

bool ResourceArchiveWriterC::add(std::string_view type, std::string_view name, const void* data, size_t size)
{
    // The message doubles as the check's result: empty means passed. The assignment also clears
    // the error of an earlier call.
    m_sError = check_text("type", type);
    if (m_sError.empty())
        m_sError = check_text("name", name);
    if (!m_sError.empty())
        return false;
    // A null pointer is accepted with size 0 and adds an empty entry.
    if (!data && size != 0) {
        m_sError = "resource data missing";
        return false;
    }
    if (m_rEntries.size() >= RESOURCE_ENTRY_MAX) {
        m_sError = "more than " + std::to_string(RESOURCE_ENTRY_MAX) + " resources";
        return false;
    }
    // Scans all entries on each call, so the total work grows with the square of their number; the
    // limit above bounds it.
    for (const PendingC& e : m_rEntries) {
        if (resource_text_equal(e.m_sType, type) && resource_text_equal(e.m_sName, name)) {
            m_sError = "resource " + e.m_sType + "/" + e.m_sName + " added twice";
            return false;
        }
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_rEntries.push_back({std::string(type), std::string(name), std::vector<uint8_t>(bytes, bytes + size)});
    return true;
}

// Writes everything in one pass, since each offset is known by the time it is stored and nothing
// needs patching afterwards. Entries keep the order in which they were added.
std::vector<uint8_t> ResourceArchiveWriterC::build(uint64_t startOffset) const
{
    std::vector<uint8_t> out(HEADER_MAGIC, HEADER_MAGIC + MAGIC_SIZE);
    put_u32(out, RESOURCE_ARCHIVE_VERSION);
    put_u32(out, 0);

    std::vector<uint64_t> offsets;
    offsets.reserve(m_rEntries.size());
    for (const PendingC& e : m_rEntries) {
        // Padding depends on the position in the file, not in the archive. With startOffset 1000
        // the header ends at 1016, so eight zeros move the data to 1024, recorded as archive
        // offset 24.
        while ((startOffset + out.size()) % RESOURCE_DATA_ALIGNMENT != 0)
            out.push_back(0);
        offsets.push_back(out.size());
        out.insert(out.end(), e.m_rBytes.begin(), e.m_rBytes.end());
    }

    const uint64_t dirOffset = out.size();
    for (size_t i = 0; i < m_rEntries.size(); ++i) {
        const PendingC& e = m_rEntries[i];
        // Order and widths must match what open() reads: offset at 0, size at 8, the two lengths
        // at 16 and 18, texts from 20.
        put_u64(out, offsets[i]);
        put_u64(out, e.m_rBytes.size());
        // add() has limited both texts to 255 bytes, so narrowing to 16 bits loses nothing.
        put_u16(out, static_cast<uint16_t>(e.m_sType.size()));
        put_u16(out, static_cast<uint16_t>(e.m_sName.size()));
        out.insert(out.end(), e.m_sType.begin(), e.m_sType.end());
        out.insert(out.end(), e.m_sName.begin(), e.m_sName.end());
    }
    const uint64_t dirSize = out.size() - dirOffset;

    // The fields follow the TRAILER_ offsets above. This one is an absolute file position, so the
    // result can be read back only when placed at startOffset.
    put_u64(out, startOffset);
    put_u64(out, dirOffset);
    put_u64(out, dirSize);
    put_u32(out, static_cast<uint32_t>(m_rEntries.size()));
    put_u32(out, RESOURCE_ARCHIVE_VERSION);
    out.insert(out.end(), TRAILER_MAGIC, TRAILER_MAGIC + MAGIC_SIZE);
    return out;
}

bool ResourceArchiveWriterC::append_to(std::vector<uint8_t>& image)
{
    ResourceArchiveC existing;
    const ArchiveStatusE status = existing.open(image.data(), image.size());
    if (status != ArchiveStatusE::OK && status != ArchiveStatusE::NO_ARCHIVE) {
        m_sError = "the image ends in a damaged resource archive: " + existing.error();
        return false;
    }
    // Cuts off the old archive, if any, before building for the shortened size, so archives do not
    // pile up when packing again. The entries in `existing` point into the image and must not be
    // used from here on; only its start offset is needed.
    image.resize(existing.archive_start());
    const std::vector<uint8_t> archive = build(image.size());
    image.insert(image.end(), archive.begin(), archive.end());
    m_sError.clear();
    return true;
}

} // namespace zx
