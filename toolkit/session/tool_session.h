// What every subcommand of the toolbox starts from (`play` and `pack`
// included): a player object started as the player program starts one
// (player/player_startup.h): the plug-in libraries of the folders asked for,
// the built-in classes, an effect library to embed if one is given, and the
// Scene plug-in's classes. Documents are read whole into memory and loaded
// from there, so the bytes the toolbox inspects are the bytes the engine
// loaded.
//
// Failures the user caused throw with the text to print (tool_error.h): a
// file that cannot be read ToolErrorC, a document the engine refuses
// InputErrorC, after the engine's own "Load Error" messages have gone
// through the message sink. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/player_startup.h"
#include "toolkit/common/tool_error.h"
#include "toolkit/common/whole_file.h"
#include "toolkit/json/stand_in_classes.h"
#include "toolkit/session/plugin_search.h"

namespace zx::tools {

struct ToolSessionOptionsC {
    // Searched in this order (plugin_search.h).
    std::vector<PluginFolderC> m_rPluginFolders;
    // The effect library a packed player carries; its code must outlive the
    // session. Null entry points: none.
    EmbeddedLibraryC m_rEmbeddedLibrary;
    // Handed to PlayerC::init, for a session that plays.
    bool m_bFullScreen = false;
};

class ToolSessionC {
public:
    // `pluginFolder` empty: no plug-in libraries.
    explicit ToolSessionC(const std::string& pluginFolder = "");
    // The plug-in libraries of these folders (plugin_search.h).
    explicit ToolSessionC(const std::vector<PluginFolderC>& pluginFolders);
    explicit ToolSessionC(const ToolSessionOptionsC& options);
    ToolSessionC(const ToolSessionC&) = delete;
    ToolSessionC& operator=(const ToolSessionC&) = delete;

    PlayerC& player() { return m_rPlayer; }
    ClassRegistryC* registry() { return m_rPlayer.get_class_registry(); }

    // Loads a document image into the player; InputErrorC when the load
    // fails (after the engine's own messages), saying in a person's words
    // what is wrong (document_diagnosis.h).
    void load(const std::vector<uint8_t>& bytes, const std::string& name);
    // Registers stand-ins for the effect and importable classes the
    // document names that are not available, so that it loads with their
    // stored chunks kept (for `dump` and `build` only).
    void stand_in_for_missing(const std::vector<uint8_t>& bytes);

    // The file the class at this registry index came from; "" for the
    // program's own classes.
    std::string class_origin(uint32_t index) const
    {
        return index < m_rOrigins.size() ? m_rOrigins[index] : std::string();
    }

private:
    // Declared before the player: the registry refers to them until it goes.
    StandInClassesC m_rStandIns;
    PlayerC m_rPlayer;
    std::vector<std::string> m_rOrigins;
    std::vector<PluginFolderC> m_rPluginFolders;
};

// Presenter for the message sink: "caption: text" on standard error.
void print_messages_to_stderr();

} // namespace zx::tools
