// The toolbox's player, files and messages: see tool_session.h.
#include "toolkit/session/tool_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/message_sink.h"
#include "toolkit/session/document_diagnosis.h"

namespace zx::tools {

// An empty name becomes an empty list, not a list holding one folder with an empty path.
ToolSessionC::ToolSessionC(const std::string& pluginFolder)
    : ToolSessionC(pluginFolder.empty() ? std::vector<PluginFolderC>{}
                                        : std::vector<PluginFolderC>{{pluginFolder, "--plugins"}})
{
}

ToolSessionC::ToolSessionC(const std::vector<PluginFolderC>& pluginFolders)
    : ToolSessionC(ToolSessionOptionsC{pluginFolders, {}, false})
{
}

// The player is started in the body, not in an initialiser, because the scan callback reads
// m_rPluginFolders and writes m_rOrigins, both declared after m_rPlayer and so constructed later
// than it.
ToolSessionC::ToolSessionC(const ToolSessionOptionsC& options) : m_rPluginFolders(options.m_rPluginFolders)
{
    PlayerStartupC startup;
    startup.m_fScanPluginFolders = [this](ClassRegistryC& registry) {
        m_rOrigins = register_plugins(registry, m_rPluginFolders);
    };
    // Copied so that the callback holds its own entry points and does not refer to the caller's
    // options. It is set only when both are there.
    const EmbeddedLibraryC embedded = options.m_rEmbeddedLibrary;
    if (embedded.m_fCount && embedded.m_fClass)
        startup.m_fEmbeddedLibrary = [embedded]() { return std::optional<EmbeddedLibraryC>(embedded); };
    startup.m_bFullScreen = options.m_bFullScreen;
    start_player(m_rPlayer, startup);
}

void ToolSessionC::load(const std::vector<uint8_t>& bytes, const std::string& name)
{
    // The engine takes a 32-bit size; without this test the cast below would turn 4294967297 bytes
    // into 1.
    if (bytes.size() > UINT32_MAX)
        throw InputErrorC("\"" + name + "\" is too large for a document");
    const int32_t status = m_rPlayer.load_document_memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (status == 0)
        return;
    // The engine names the first missing class it met; the user needs all.
    throw InputErrorC(
        describe_load_failure(name, bytes, status, find_unavailable_classes(registry(), bytes), m_rPluginFolders));
}

void ToolSessionC::stand_in_for_missing(const std::vector<uint8_t>& bytes)
{
    m_rStandIns.add(registry(), find_missing_classes(registry(), bytes));
}

void print_messages_to_stderr()
{
    set_message_presenter([](const MessageC& message) {
        // Trailing newlines are cut from a copy because the format adds its own, so "text\n\n"
        // still ends in a single line break. A message of newlines alone prints just its caption.
        std::string text = message.m_sText;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::fprintf(stderr, "%s: %s\n", message.m_sCaption.c_str(), text.c_str());
    });
}

} // namespace zx::tools
