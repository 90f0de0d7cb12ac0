// The one order of class registration: see player_startup.h.
#include "player/player_startup.h"

#include "classes/class_registry.h"
#include "player/builtin_classes.h"
#include "player/player.h"

namespace zx {

// Fills the player's registry source by source and then runs init; an empty callback skips its
// step, and an optional without a value ends the sequence early.
StartupResultE start_player(PlayerC& player, const PlayerStartupC& startup)
{
    ClassRegistryC& registry = *player.get_class_registry();
    if (startup.m_fScanPluginFolders)
        startup.m_fScanPluginFolders(registry);
    register_builtin_classes(registry);
    if (startup.m_fEmbeddedLibrary) {
        const std::optional<EmbeddedLibraryC> library = startup.m_fEmbeddedLibrary();
        // Classes registered up to here stay in the registry; nothing takes them back.
        if (!library)
            return StartupResultE::NO_EMBEDDED_LIBRARY;
        // With either entry point null the library adds no classes, yet start-up goes on to init.
        // A steady count of 2 registers indices 0 and 1.
        if (library->m_fCount && library->m_fClass)
            for (int32_t i = 0; i < library->m_fCount(); ++i)
                player.register_class(library->m_fClass(i));
    }
    return player.init(nullptr, startup.m_bFullScreen) ? StartupResultE::STARTED : StartupResultE::INIT_FAILED;
}

} // namespace zx
