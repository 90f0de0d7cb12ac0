// Deferred finishing of what a document delivers in pieces. A key list or a
// label list may arrive spread over many repeated chunks (each one a whole
// `load` of its owner); sorting it, checking it and computing its tangents
// after every piece made loading quadratic in the number of pieces. Each
// such object instead registers itself once with the load scope and is
// finished when the outermost scope on the thread closes.
//
// Loads that can contain pieces open a scope around their chunks
// (`load_in_scope`); an object loaded on its own opens one too, so it is
// finished before its own `load` returns. Nothing reads a key list between
// its pieces and the end of the outermost load.
//
// An object that may register must call `forget` when it goes away, in case
// its scope is still open; the objects keep no mark of their own, so their
// layout is the same as without this. Per thread: a document loads on
// whichever thread runs the load, one load at a time per thread.
#pragma once

#include <cstdint>
#include <utility>

class ChunkReaderC;

namespace zx {

// Finishes one object. `report` is false when the load has failed already:
// no messages are added then, but the object is still made safe to release.
// Returns a load status (CHUNK_ERR_FORMAT with a message for a bad list).
using FinishLoadF = int32_t (*)(void* object, ChunkReaderC* reader, bool report);

class LoadScopeC {
public:
    LoadScopeC();
    ~LoadScopeC();
    LoadScopeC(const LoadScopeC&) = delete;
    LoadScopeC& operator=(const LoadScopeC&) = delete;

    // The load's own status when it failed; otherwise, for the outermost
    // scope, the first failure of the objects it finishes, else `status`.
    int32_t close(ChunkReaderC* reader, int32_t status);

    // Registers `object` (once) to be finished when the outermost scope
    // closes. Without an open scope the object is finished at once and the
    // answer is its status; otherwise CHUNK_OK.
    static int32_t defer(void* object, FinishLoadF finish, ChunkReaderC* reader);
    // The object is going away: it is not finished later.
    static void forget(void* object);

private:
    bool m_bOutermost = false;
    bool m_bClosed = false;
};

// Runs `load` (returning a load status) inside a scope.
template <class F>
int32_t load_in_scope(ChunkReaderC* reader, F&& load)
{
    LoadScopeC scope;
    const int32_t status = std::forward<F>(load)();
    return scope.close(reader, status);
}

} // namespace zx
