// The plug-in search: see plugin_search.h.
#include "toolkit/session/plugin_search.h"

#include <filesystem>
#include <set>

#include "classes/class_registry.h"
#include "foundation/file_path.h"

namespace zx::tools {

namespace {

std::string normal(const std::filesystem::path& path)
{
    const std::filesystem::path normalised = path.lexically_normal();
    // The normalising is lexical, so the folder need not exist and links are not followed. An
    // empty path has no relative part, and as that is tested first, back() is not called on an
    // empty string.
    std::string text = path_text(normalised);
    // "a/b/.." normalises to "a/"; the folder is "a". A root keeps its
    // separator: "D:" without it is the current folder of drive D.
    if (normalised.has_relative_path() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

} // namespace

bool is_build_tree(const std::string& programFolder)
{
    // With an error code, exists() returns false on failure instead of throwing, so an unreadable
    // folder counts as no build tree.
    std::error_code ec;
    return !programFolder.empty() &&
           std::filesystem::exists(file_path(programFolder) / BUILD_TREE_MARKER, ec);
}

std::vector<PluginFolderC> plugin_search_path(const std::string* explicitFolder, const std::string& programFolder,
                                              bool buildTree, const char* environment)
{
    std::vector<PluginFolderC> folders;
    // Null and empty differ: null goes on to the environment and the program's folders, while an
    // empty string returns an empty list at once.
    if (explicitFolder) {
        if (!explicitFolder->empty())
            folders.push_back({*explicitFolder, "--plugins"});
        return folders;
    }
    if (environment) {
        const std::string list = environment;
        size_t start = 0;
        // With ':' as separator, "/a::/b" gives "/a" (0 to 2), an empty entry at 3 that is left
        // out, then "/b" (4 to 6); start becomes 7, past the size of 6, and the loop ends.
        while (start <= list.size()) {
            size_t end = list.find(PLUGINS_SEPARATOR, start);
            // Without this, npos + 1 would wrap round to 0 and the list would be scanned again
            // without end.
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                folders.push_back({list.substr(start, end - start), PLUGINS_ENVIRONMENT});
            start = end + 1;
        }
    }
    if (!programFolder.empty()) {
        const std::filesystem::path program = file_path(programFolder);
        folders.push_back({normal(program / INSTALLED_PLUGINS), "installed"});
        if (buildTree) {
            folders.push_back({normal(program), "build tree"});
            // For "/b/bin" this gives "/b": normal() turns "/b/bin/.." into "/b/" and drops the
            // separator.
            folders.push_back({normal(program / ".."), "build tree"});
        }
    }
    return folders;
}

std::string describe_search_path(const std::vector<PluginFolderC>& folders)
{
    if (folders.empty())
        return "  (none)\n";
    std::string text;
    for (const PluginFolderC& folder : folders)
        text += "  " + folder.m_sPath + " (" + folder.m_sOrigin + ")\n";
    return text;
}

std::vector<std::string> register_plugins(ClassRegistryC& registry, const std::vector<PluginFolderC>& folders)
{
    // One empty entry for each class already registered keeps the positions here equal to registry
    // indexes, which ToolSessionC::class_origin depends on.
    std::vector<std::string> origins(size_t(registry.get_class_count()));
    // Shared by all the folders: the callback answers true the first time a file name comes up and
    // false after that, whichever folder it is in. Names are compared exactly, case included.
    std::set<std::string> taken;
    for (const PluginFolderC& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(file_path(folder.m_sPath), ec))
            continue;
        const std::string path = path_text(std::filesystem::absolute(file_path(folder.m_sPath), ec).lexically_normal());
        registry.load_plugin_folder(path.c_str(), [&taken](const std::string& name) {
            return taken.insert(name).second;
        });
        // Classes past the end of origins are taken to be this folder's, so this must run before
        // the next folder is loaded. If the count goes from 10 to 13, indexes 10 to 12 get this
        // path. A null library name leaves just the folder.
        for (size_t i = origins.size(); i < size_t(registry.get_class_count()); ++i) {
            const char* library = registry.get_library_name(uint32_t(i));
            origins.push_back(normal(file_path(path) / file_path(library ? library : "")));
        }
    }
    return origins;
}

} // namespace zx::tools
