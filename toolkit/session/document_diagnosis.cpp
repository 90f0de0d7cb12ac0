// Why a document did not load: see document_diagnosis.h.
#include "toolkit/session/document_diagnosis.h"

#include <cstdio>
#include <cstring>

#include "classes/class_registry.h"
#include "foundation/chunk_status.h"
#include "toolkit/json/document_format.h"
#include "toolkit/json/raw_chunks.h"
#include "toolkit/session/content_kind.h"

namespace zx::tools {

namespace {

// Words the message for a document that did not load, choosing the most specific cause it can
// establish. describe_load_failure first asks diagnose_document_bytes, which checks the signature
// and then whether the top-level chunks fill the rest of the file; an empty string from it means
// no complaint. Next come the missing classes, a list the caller passes in and
// find_unavailable_classes can gather, and last the bare engine status. The bytes are only read,
// and each cause found hides the later ones.
std::string in_quotes(const std::string& name) { return "\"" + name + "\""; }

std::string hex_id(uint32_t id)
{
    // Sixteen bytes hold "0x", eight digits and the terminator; 0x4000 prints as 0x00004000.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    return text;
}

// The file does not begin with the signature: say what it is instead.
std::string not_a_document(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string head = in_quotes(name) + " is not a Zorbanex document: ";
    // The literal supplies only a length of six; the bytes compared come from DOCUMENT_SIGNATURE.
    const size_t prefix = std::strlen("TIRNA|");
    if (bytes.size() >= prefix && std::memcmp(bytes.data(), DOCUMENT_SIGNATURE, prefix) == 0) {
        // A near miss (another program of the family, a damaged start).
        std::string start;
        // Bytes outside printable ASCII become '?', so a damaged start puts no control characters
        // into the message.
        for (size_t i = 0; i < bytes.size() && i < DOCUMENT_SIGNATURE_LENGTH; ++i)
            start += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
        return head + "it begins \"" + start + "\" where a document begins \"" + DOCUMENT_SIGNATURE + "\"";
    }
    // Reached only after the signature test has failed, so DOCUMENT cannot come back here; it
    // shares the general wording with the kinds that have no name.
    const ContentKindE kind = content_kind(bytes.data(), bytes.size());
    switch (kind) {
    case ContentKindE::JSON:
        return head + "it looks like JSON text; `zorbanex build JSON -o DOC` makes a document of a JSON description";
    case ContentKindE::TEXT:
        return head + "it looks like text, beginning \"" + first_line(bytes.data(), bytes.size()) + "\"";
    case ContentKindE::UNKNOWN:
    case ContentKindE::EMPTY:
    case ContentKindE::DOCUMENT:
        return head + "it does not begin with the document signature \"" + DOCUMENT_SIGNATURE + "\"";
    default:
        return head + "it looks like " + content_kind_name(kind);
    }
}

const char* kind_name(ClassKindE kind)
{
    switch (kind) {
    case ClassKindE::EFFECT:
        return "effect";
    case ClassKindE::IMPORTABLE:
        return "importable";
    case ClassKindE::DEVICE:
        return "device driver";
    }
    return "class";
}

} // namespace

std::string diagnose_document_bytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const size_t size = bytes.size();
    // Must come before the prefix test below: comparing zero bytes succeeds, and an empty file
    // would be reported as cut short.
    if (size == 0)
        return in_quotes(name) + " is empty (0 bytes): there is no document in it";
    // Every byte present matches, so the file is a truncated document rather than a foreign one.
    // The smallest whole document is taken as the signature plus one chunk header.
    if (size < DOCUMENT_SIGNATURE_LENGTH && std::memcmp(bytes.data(), DOCUMENT_SIGNATURE, size) == 0)
        return in_quotes(name) + " is cut short at byte " + std::to_string(size) + " of at least " +
               std::to_string(DOCUMENT_SIGNATURE_LENGTH + CHUNK_HEADER_SIZE) +
               ": it ends inside the document's signature";
    // The size test guards the memcmp, which reads the full signature length.
    if (size < DOCUMENT_SIGNATURE_LENGTH ||
        std::memcmp(bytes.data(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != 0)
        return not_a_document(name, bytes);

    // The top-level chunks must tile the rest of the file: a cut file ends
    // inside the last chunk it has (or inside that chunk's header).
    const ChunkWalkC walk = for_each_chunk(bytes.data() + DOCUMENT_SIGNATURE_LENGTH,
                                           size - DOCUMENT_SIGNATURE_LENGTH, [](const ChunkViewC&) {});
    // The walk counts from the end of the signature; adding its length gives an offset in the
    // file, as the messages state it.
    const size_t position = DOCUMENT_SIGNATURE_LENGTH + walk.m_uStop;
    switch (walk.m_eEnd) {
    case ChunkWalkEndE::SHORT_HEADER:
        return in_quotes(name) + " is cut short at byte " + std::to_string(size) + " of at least " +
               std::to_string(position + CHUNK_HEADER_SIZE) + ": it ends inside the header of the chunk at byte " +
               std::to_string(position);
    case ChunkWalkEndE::BAD_SIZE:
        // A total below the header size cannot come from truncation, since the total includes the
        // header, so it is reported as damage.
        if (walk.m_ui32Total < CHUNK_HEADER_SIZE)
            return in_quotes(name) + " is damaged: the chunk " + hex_id(walk.m_ui32Id) + " at byte " +
                   std::to_string(position) + " gives its size as " + std::to_string(walk.m_ui32Total) +
                   " bytes, less than its own " + std::to_string(CHUNK_HEADER_SIZE) + "-byte header";
        // A chunk at byte 100 with a total of 500 in a 300-byte file reads "cut short at byte 300
        // of at least 600". The sum is made in 64 bits so that a large stated size cannot wrap it
        // where size_t is narrower.
        return in_quotes(name) + " is cut short at byte " + std::to_string(size) + " of at least " +
               std::to_string(uint64_t(position) + walk.m_ui32Total) + ": the chunk " + hex_id(walk.m_ui32Id) +
               " that starts at byte " + std::to_string(position) + " runs past the end of the file";
    case ChunkWalkEndE::COMPLETE:
    case ChunkWalkEndE::STOPPED:
        break;
    }
    // Only the outer layout has been checked; the contents of the chunks may still be what stopped
    // the load.
    return "";
}

std::vector<MissingClassC> find_unavailable_classes(ClassRegistryC* registry, const std::vector<uint8_t>& bytes)
{
    std::vector<MissingClassC> missing = find_missing_classes(registry, bytes);
    // Without this the unsigned subtraction below would wrap to a huge length for a file shorter
    // than the signature.
    if (bytes.size() < DOCUMENT_SIGNATURE_LENGTH)
        return missing;
    // Device drivers sit in top-level chunks: class id, then class name.
    for_each_chunk(bytes.data() + DOCUMENT_SIGNATURE_LENGTH, bytes.size() - DOCUMENT_SIGNATURE_LENGTH,
                   [&](const ChunkViewC& chunk) {
                       if (chunk.m_ui32Id != DOC_CHUNK_DEVICE)
                           return;
                       ByteCursorC payload(chunk.m_pData, chunk.m_ui32Size);
                       uint32_t a = 0, b = 0;
                       std::string className;
                       // A payload too short for both id halves and the name is passed over
                       // without a report.
                       if (!payload.read_u32(a) || !payload.read_u32(b) || !payload.read_text(className))
                           return;
                       const ClassIdentC classId(a, b);
                       bool known = registry->find_classdesc(classId) != nullptr;
                       // Also looks through the classes already listed, including drivers added by
                       // earlier calls of this lambda, so a class used twice is named once.
                       for (const MissingClassC& m : missing)
                           known = known || (m.m_rId.get_a() == a && m.m_rId.get_b() == b);
                       if (!known)
                           missing.push_back({classId, className, ClassKindE::DEVICE});
                   });
    return missing;
}

std::string describe_load_failure(const std::string& name, const std::vector<uint8_t>& bytes, int32_t status,
                                  const std::vector<MissingClassC>& missing,
                                  const std::vector<PluginFolderC>& pluginFolders)
{
    // Damage is reported ahead of missing classes, because a class list read from a cut file may
    // be incomplete.
    const std::string seen = diagnose_document_bytes(name, bytes);
    if (!seen.empty())
        return seen;
    if (!missing.empty()) {
        std::string text = in_quotes(name) + (missing.size() == 1 ? " needs a class" : " needs classes") +
                           " that no plug-in provides: ";
        for (size_t i = 0; i < missing.size(); ++i)
            text += std::string(i == 0 ? "" : ", ") + kind_name(missing[i].m_eKind) + " " +
                    in_quotes(missing[i].m_sName) + format_class_id(missing[i].m_rId);
        // Separates having searched nowhere from having searched in vain; in the second case each
        // folder is listed with its origin.
        if (pluginFolders.empty()) {
            text += "; no plug-in folder was searched";
        } else {
            text += "; plug-in folders searched: ";
            for (size_t i = 0; i < pluginFolders.size(); ++i)
                text += std::string(i == 0 ? "" : ", ") + pluginFolders[i].m_sPath + " (" +
                        pluginFolders[i].m_sOrigin + ")";
        }
        return text;
    }
    // Neither the bytes nor the classes explain the failure, so the engine's status number is all
    // there is to pass on.
    return "the engine refused " + in_quotes(name) + " (status " + std::to_string(status) + ")";
}

} // namespace zx::tools
