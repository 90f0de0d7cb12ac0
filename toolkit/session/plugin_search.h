// Where the toolbox finds plug-in libraries, in one place for every command
// and for any program that wants the same search.
//
// `--plugins FOLDER` given: that folder alone (an empty one: none).
// Otherwise, in order: the folders of ZORBANEX_PLUGINS (separated as PATH
// is: ':' on POSIX, ';' on Windows, where ':' follows drive letters; empty
// entries left out), the installed folder (<program folder>/../lib/zorbanex/
// plugins; on Windows, where an install keeps everything in the program's
// folder, its "plugins" folder), then, for a program that runs
// from a build tree, the build tree: the program's own folder and the
// folder above it. Every folder is registered
// in that order; a library whose file name an earlier folder already gave
// is skipped, so that an installed copy and the build tree's copy are not
// both registered (the first found wins, like a search path). Folders that
// do not exist are passed over. Main thread.
#pragma once

#include <string>
#include <vector>

class ClassRegistryC;

namespace zx::tools {

constexpr const char* PLUGINS_ENVIRONMENT = "ZORBANEX_PLUGINS";
#ifdef _WIN32
constexpr char PLUGINS_SEPARATOR = ';';
#else
constexpr char PLUGINS_SEPARATOR = ':';
#endif
// Relative to the program's folder, so that any install prefix works.
#ifdef _WIN32
constexpr const char* INSTALLED_PLUGINS = "plugins";
#else
constexpr const char* INSTALLED_PLUGINS = "../lib/zorbanex/plugins";
#endif
// The build writes this file beside the programs it makes and never installs
// it, so an installed tree, wherever it is moved, has none.
constexpr const char* BUILD_TREE_MARKER = "zorbanex-build-tree";

struct PluginFolderC {
    std::string m_sPath;
    // "--plugins", "ZORBANEX_PLUGINS", "installed" or "build tree".
    std::string m_sOrigin;
};

// Whether the program in this folder runs from a build tree (the marker is
// beside it).
bool is_build_tree(const std::string& programFolder);

// The folders to look in. `explicitFolder` null: `--plugins` was not given.
// `programFolder` "": unknown (no installed or build-tree folders).
// `buildTree`: the program runs from a build tree (is_build_tree).
// `environment`: the value of ZORBANEX_PLUGINS, or null when unset.
std::vector<PluginFolderC> plugin_search_path(const std::string* explicitFolder, const std::string& programFolder,
                                              bool buildTree, const char* environment);

// "  /a/plugins (ZORBANEX_PLUGINS)\n  /usr/lib/zorbanex/plugins (installed)\n..."
std::string describe_search_path(const std::vector<PluginFolderC>& folders);

// Registers the libraries of the folders in order. Returns, by class index
// in the registry, the file each class came from ("" for classes that were
// registered before or by the program itself).
std::vector<std::string> register_plugins(ClassRegistryC& registry, const std::vector<PluginFolderC>& folders);

} // namespace zx::tools
