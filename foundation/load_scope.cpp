/*
 * Keeps, for each thread, a nesting depth and a list of objects whose finishing waits for the end
 * of a load. Scopes raise the depth, and defer lists an object while a scope is open. The
 * outermost close then runs the finish functions in order of registration, skipping objects that
 * forget has taken out.
 */
#include "foundation/load_scope.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "foundation/chunk_status.h"

namespace zx {

namespace {

struct PendingC {
    void* m_pObject; // null once forgotten
    FinishLoadF m_pFinish;
};

struct ThreadStateC {
    int32_t m_i32Depth = 0;
    std::vector<PendingC> m_rPending;
    // Object -> its index in m_rPending.
    std::unordered_map<void*, size_t> m_rIndex;
};

thread_local ThreadStateC t_rState;

} // namespace

LoadScopeC::LoadScopeC() : m_bOutermost(t_rState.m_i32Depth == 0) { ++t_rState.m_i32Depth; }

LoadScopeC::~LoadScopeC()
{
    if (!m_bClosed) {
        // Left without close (an exception): nothing is finished, nothing
        // stays registered.
        --t_rState.m_i32Depth;
        if (m_bOutermost) {
            t_rState.m_rPending.clear();
            t_rState.m_rIndex.clear();
        }
    }
}

int32_t LoadScopeC::close(ChunkReaderC* reader, int32_t status)
{
    if (m_bClosed)
        return status;
    m_bClosed = true;
    --t_rState.m_i32Depth;
    if (!m_bOutermost)
        return status;
    int32_t result = status;
    // Finishing adds nothing to the list: it only sorts and checks.
    std::vector<PendingC> pending;
    // The shared list and index are emptied before the callbacks run, so a forget made from one
    // finds nothing and cannot alter the list being walked.
    pending.swap(t_rState.m_rPending);
    t_rState.m_rIndex.clear();
    for (PendingC& p : pending) {
        if (!p.m_pObject)
            continue;
        // A failure does not stop the loop: later objects are still finished, with report false,
        // and the first failure stays the result.
        const int32_t finished = p.m_pFinish(p.m_pObject, reader, chunk_ok(result));
        if (chunk_ok(result) && !chunk_ok(finished))
            result = finished;
    }
    return result;
}

int32_t LoadScopeC::defer(void* object, FinishLoadF finish, ChunkReaderC* reader)
{
    if (t_rState.m_i32Depth == 0)
        return finish(object, reader, true);
    // size() is the slot about to be filled. A repeated object is not inserted and keeps its first
    // finish function.
    if (t_rState.m_rIndex.emplace(object, t_rState.m_rPending.size()).second)
        t_rState.m_rPending.push_back({object, finish});
    return CHUNK_OK;
}

void LoadScopeC::forget(void* object)
{
    if (t_rState.m_rIndex.empty())
        return;
    auto it = t_rState.m_rIndex.find(object);
    if (it == t_rState.m_rIndex.end())
        return;
    // The slot is blanked, not erased: erasing slot 1 of 3 would shift slot 2 and make its stored
    // index wrong.
    t_rState.m_rPending[it->second].m_pObject = nullptr;
    t_rState.m_rIndex.erase(it);
}

} // namespace zx
