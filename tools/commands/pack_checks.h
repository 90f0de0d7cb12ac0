// What `zorbanex pack` checks before it writes a player: the output is none
// of its inputs (compared as files, so that another spelling, a symbolic
// link or a hard link to an input is caught too), the music decodes, and the
// document loads with the classes the packed player will carry. A player
// that would only show an error when started is never written. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/session/plugin_search.h"

namespace zx::tools {

struct PackInputC {
    std::string m_sPath;
    // How the command line named it: "--demo", "--base", ...
    std::string m_sOption;
};

// UsageErrorC when `output` is the same file as one of the inputs. An
// output that does not exist yet is none of them.
void check_output_is_no_input(const std::string& output, const std::vector<PackInputC>& inputs);

// InputErrorC when the bytes hold no MPEG audio that decodes, saying what
// they look like instead.
void check_pack_music(const std::vector<uint8_t>& music, const std::string& path);

// Loads the document with the built-in classes and those of the effect
// library that goes into the player (`effectLibraryName` names it for
// messages). InputErrorC (after the engine's
// messages) when it does not load. A document that loads only with classes
// from the plug-in folders is taken, with a note on standard error: the
// packed player finds those only in a "plugins" folder where it starts.
void check_pack_document(const std::vector<uint8_t>& document, const std::string& path,
                         const std::vector<uint8_t>& effectLibrary, const std::string& effectLibraryName,
                         const std::vector<PluginFolderC>& pluginFolders);

// For a player of another system, whose effect library this toolbox cannot
// load: loads the document with the built-in classes and those of the
// plug-in folders, which are built from the same sources, and says so on
// standard error. InputErrorC (after the engine's messages) when it does not
// load.
void check_pack_document_with_own_classes(const std::vector<uint8_t>& document, const std::string& path,
                                          const std::vector<PluginFolderC>& pluginFolders);

} // namespace zx::tools
