// Fuzz target: arbitrary bytes loaded as a document from memory, as the
// player loads its embedded document, by a player started as every program
// starts one (no plug-in folder, no embedded library: the built-in and Scene
// classes). A document the engine accepts is then evaluated at two frame
// times and dumped, which walks every loaded object through its interfaces.
// Messages are discarded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/message_sink.h"
#include "player/player.h"
#include "player/player_startup.h"
#include "toolkit/json/document_dump.h"
#include "toolkit/json/document_eval.h"
#include "toolkit/session/tool_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zx::set_message_presenter([](const zx::MessageC&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    PlayerC player;
    zx::start_player(player, {});
    if (player.load_document_memory(data, static_cast<uint32_t>(size)) != 0)
        return 0;
    // Inside and far outside the spans and tracks.
    for (const int32_t time : {1000, INT32_MIN})
        zx::tools::eval_document(player, time);
    try {
        zx::tools::dump_document(player, std::vector<uint8_t>(data, data + size));
    } catch (const zx::tools::ToolErrorC&) {
        // Documents whose top level dump cannot write back (two scenes).
    }
    return 0;
}
