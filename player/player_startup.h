// How every program fills a player's class registry and starts it: the one
// order of registration, so that the player program, the toolbox and the
// fuzz targets pick the same class for the same document. The registry's
// first entry with a class id wins every lookup, so the order decides:
//
//   1. the program's plug-in folders (a class there may stand in for a
//      built-in one of the same id, and wins);
//   2. the built-in classes (builtin_classes.h);
//   3. the embedded effect library's classes, through its count and
//      descriptor entry points, the count asked again at every step;
//   4. PlayerC::init, which registers the Scene plug-in's classes last.
//
// Where a program finds its plug-in folders (the player's "plugins", the
// toolbox's search path) and its effect library is its own business; only
// the order is kept here. Main thread, before a document is loaded.
#pragma once

#include <functional>
#include <optional>

#include "classes/plugin_api.h"

class ClassRegistryC;
class PlayerC;

namespace zx {

// The two entry points through which an embedded effect library hands out
// its classes (its version is not asked on this road). Null: no classes.
struct EmbeddedLibraryC {
    PluginCountF m_fCount = nullptr;
    PluginClassDescF m_fClass = nullptr;
};

struct PlayerStartupC {
    // Step 1; empty: no plug-in folders.
    std::function<void(ClassRegistryC&)> m_fScanPluginFolders;
    // Step 3, asked for once the built-in classes are in; empty: no embedded
    // library. std::nullopt when the library cannot be had: the start-up
    // ends there, before init. A program that must bring in other libraries
    // between the folder scan and the effect library (the player's sound
    // library) does it here: nothing of step 2 can be seen from outside.
    std::function<std::optional<EmbeddedLibraryC>()> m_fEmbeddedLibrary;
    bool m_bFullScreen = false;
};

enum class StartupResultE {
    STARTED,
    NO_EMBEDDED_LIBRARY,
    INIT_FAILED,
};

StartupResultE start_player(PlayerC& player, const PlayerStartupC& startup);

} // namespace zx
