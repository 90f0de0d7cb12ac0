// What `zorbanex pack` checks: see pack_checks.h.
#include "tools/commands/pack_checks.h"

#include <cstdio>
#include <filesystem>

#include "classes/class_registry.h"
#include "classes/library.h"
#include "classes/plugin_api.h"
#include "foundation/file_path.h"
#include "foundation/message_sink.h"
#include "shell/resource_export.h"
#include "sound/mp3_decoder.h"
#include "toolkit/session/content_kind.h"
#include "toolkit/session/document_diagnosis.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

// Holds the engine's messages of a trial load; only a refusal shows them.
class HeldMessagesC {
public:
    // The presenter stored here captures this object's address, so the object must stay where it
    // is while it is installed; that is why copying is deleted below.
    HeldMessagesC()
    {
        m_fPrevious = set_message_presenter([this](const MessageC& m) { m_rMessages.push_back(m); });
    }
    // Puts back the presenter found at construction. Nested holders therefore have to end in the
    // reverse order of their creation, as local variables do.
    ~HeldMessagesC() { set_message_presenter(m_fPrevious); }
    HeldMessagesC(const HeldMessagesC&) = delete;
    HeldMessagesC& operator=(const HeldMessagesC&) = delete;

    void clear() { m_rMessages.clear(); }
    // Replays the held messages in the order they came, through the earlier presenter or, if there
    // was none, to standard error as "caption: text". The list is kept, so a second call would
    // print it again.
    void show() const
    {
        for (const MessageC& m : m_rMessages) {
            if (m_fPrevious)
                m_fPrevious(m);
            else
                std::fprintf(stderr, "%s: %s\n", m.m_sCaption.c_str(), m.m_sText.c_str());
        }
    }

private:
    MessagePresenterF m_fPrevious;
    std::vector<MessageC> m_rMessages;
};

// The effect library's entry points, as the player takes them from its
// resources: by their plain names.
EmbeddedLibraryC effect_library_classes(LibraryC& library, const std::vector<uint8_t>& image, const std::string& name)
{
    // The entry points returned below point into this library's code. The caller owns the library
    // and must keep it open for as long as a session may use them.
    if (!library.open_memory(image.data(), image.size(), EFFECT_LIBRARY_FILE))
        throw InputErrorC("the effect library to embed, " + name + ", cannot be loaded: " + library.last_error());
    EmbeddedLibraryC entries;
    entries.m_fCount = reinterpret_cast<PluginCountF>(library.symbol(PLUGIN_PLAIN_COUNT));
    entries.m_fClass = reinterpret_cast<PluginClassDescF>(library.symbol(PLUGIN_PLAIN_CLASSDESC));
    if (!entries.m_fCount || !entries.m_fClass)
        throw InputErrorC("the effect library to embed, " + name + ", lacks the plug-in entry points (" +
                          PLUGIN_PLAIN_COUNT + ", " + PLUGIN_PLAIN_CLASSDESC + ")");
    return entries;
}

// Lists the classes for a message, each name quoted and followed by its origin where the session
// knows one, as in "A" (origin), "B". A class the registry does not hold, or one without an
// origin, appears by name alone.
std::string class_list(const std::vector<MissingClassC>& classes, ToolSessionC& session)
{
    std::string text;
    ClassRegistryC* registry = session.registry();
    for (const MissingClassC& c : classes) {
        text += (text.empty() ? "\"" : ", \"") + c.m_sName + "\"";
        for (int32_t i = 0; i < registry->get_class_count(); ++i) {
            PluginClass::ClassDescC* d = registry->get_classdesc_by_index(uint32_t(i));
            // Classes are matched by id, and the first match ends the search.
            if (d && d->get_class_id() == c.m_rId) {
                const std::string origin = session.class_origin(uint32_t(i));
                if (!origin.empty())
                    text += " (" + origin + ")";
                break;
            }
        }
    }
    return text;
}

} // namespace

void check_output_is_no_input(const std::string& output, const std::vector<PackInputC>& inputs)
{
    for (const PackInputC& input : inputs) {
        std::error_code ec;
        // An empty path stands for an input that was not given. With the error code passed,
        // equivalent() returns false instead of throwing when a file cannot be examined, so an
        // output that does not exist yet passes.
        if (!input.m_sPath.empty() && std::filesystem::equivalent(file_path(output), file_path(input.m_sPath), ec))
            throw UsageErrorC("-o \"" + output + "\" is the file given to " + input.m_sOption +
                              "; writing the player there would replace it: name another file");
    }
}

void check_pack_music(const std::vector<uint8_t>& music, const std::string& path)
{
    const std::string head = "the music \"" + path + "\" does not decode: ";
    // The decoder skips junk looking for frames, and may find some in a
    // picture; what is plainly something else is refused as that.
    const ContentKindE kind = content_kind(music.data(), music.size());
    if (kind == ContentKindE::EMPTY)
        throw InputErrorC(head + "it is empty");
    // UNKNOWN goes on to the decoder, which has the last word; only content recognised as another
    // kind is refused here.
    if (kind != ContentKindE::MP3 && kind != ContentKindE::UNKNOWN)
        throw InputErrorC(head + "it looks like " + content_kind_name(kind) + ", not MP3 audio");
    sound::Mp3StatusE status = sound::Mp3StatusE::OK;
    std::unique_ptr<sound::Mp3DecoderC> decoder =
        sound::Mp3DecoderC::open_memory(music.data(), music.size(), sound::MP3_OUTPUT_RATE, status);
    if (!decoder)
        throw InputErrorC(head + sound::mp3_status_text(status));
    // Room for 1152 frames of two samples each, matching the count passed to read().
    int16_t block[2 * 1152];
    // A decoder that opens is not proof enough: the length must be above zero and a first read
    // must deliver something.
    if (decoder->length_frames() == 0 || decoder->read(block, 1152) == 0)
        throw InputErrorC(head + "no sound comes out of it");
}

void check_pack_document(const std::vector<uint8_t>& document, const std::string& path,
                         const std::vector<uint8_t>& effectLibrary, const std::string& effectLibraryName,
                         const std::vector<PluginFolderC>& pluginFolders)
{
    // The player takes a 32-bit size. Without this test the cast below would wrap, and a document
    // of 4294967296 bytes would be loaded as one of 0 bytes.
    if (document.size() > UINT32_MAX)
        throw InputErrorC("\"" + path + "\" is too large for a document");
    // The library holds the classes' code: it goes after the sessions.
    LibraryC library;
    ToolSessionOptionsC options;
    options.m_rEmbeddedLibrary = effect_library_classes(library, effectLibrary, effectLibraryName);
    // Declared before the sessions, so it outlives them and also holds what they report while
    // closing.
    HeldMessagesC messages;
    int32_t status = 0;
    std::vector<MissingClassC> missing;
    {
        // The packed player's own classes: no plug-in folder.
        ToolSessionC carried(options);
        // Status 0 means loaded. The return then drops the held messages unseen.
        status = carried.player().load_document_memory(document.data(), static_cast<uint32_t>(document.size()));
        if (status == 0)
            return;
        // Has to run inside this block, while the registry of the trial session still exists. The
        // session ends with the block, before the second one is made.
        missing = find_unavailable_classes(carried.registry(), document);
    }
    // With no class missing, or with a fault found in the bytes themselves, plug-in folders could
    // not help, so the trial load's failure is final.
    if (missing.empty() || !diagnose_document_bytes(path, document).empty()) {
        messages.show();
        throw InputErrorC(describe_load_failure(path, document, status, missing, {}));
    }
    // Classes the player does not carry may come from the plug-in folders,
    // which a packed player also searches (its "plugins" folder).
    messages.clear();
    // The options still carry the effect library, so the second session has its classes as well as
    // those of the folders.
    options.m_rPluginFolders = pluginFolders;
    ToolSessionC session(options);
    try {
        session.load(document, path);
    } catch (const InputErrorC&) {
        // Only the second load's messages are left to show here, since the list was cleared before
        // it.
        messages.show();
        throw;
    }
    // Reached only when the second load succeeded. The missing classes come from the first
    // session, their origins from the second, which has the plug-in folders.
    std::fprintf(stderr,
                 "zorbanex pack: note: \"%s\" needs classes the player does not carry: %s; the packed player "
                 "finds them only in a folder \"plugins\" in the folder it is started from\n",
                 path.c_str(), class_list(missing, session).c_str());
}

void check_pack_document_with_own_classes(const std::vector<uint8_t>& document, const std::string& path,
                                          const std::vector<PluginFolderC>& pluginFolders)
{
    // Keeps the same size limit as check_pack_document(), so both kinds of player refuse the same
    // documents.
    if (document.size() > UINT32_MAX)
        throw InputErrorC("\"" + path + "\" is too large for a document");
    HeldMessagesC messages;
    // There is one load only: the plug-in folders are searched from the start, so this check
    // cannot tell which classes the player itself carries.
    ToolSessionC session(pluginFolders);
    try {
        session.load(document, path);
    } catch (const InputErrorC&) {
        messages.show();
        throw;
    }
    std::fprintf(stderr,
                 "zorbanex pack: note: the player is for another system, so its effect library cannot be loaded "
                 "here; \"%s\" was checked with this toolbox's classes and plug-in folders\n",
                 path.c_str());
}

} // namespace zx::tools
