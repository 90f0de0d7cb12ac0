#include "foundation/load_scope.h"

#include <cstddef>
#include <vector>

#include "foundation/chunk_status.h"

namespace zx {

namespace {

struct PendingC {
    void* m_pObject;
    FinishLoadF m_pFinish;
    int32_t* m_pMark;
};

struct ThreadStateC {
    int32_t m_i32Depth = 0;
    std::vector<PendingC> m_rPending;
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
            for (PendingC& p : t_rState.m_rPending)
                if (p.m_pObject)
                    *p.m_pMark = -1;
            t_rState.m_rPending.clear();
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
    pending.swap(t_rState.m_rPending);
    for (PendingC& p : pending) {
        if (!p.m_pObject)
            continue;
        *p.m_pMark = -1;
        const int32_t finished = p.m_pFinish(p.m_pObject, reader, chunk_ok(result));
        if (chunk_ok(result) && !chunk_ok(finished))
            result = finished;
    }
    return result;
}

int32_t LoadScopeC::defer(void* object, FinishLoadF finish, int32_t* pendingMark, ChunkReaderC* reader)
{
    if (t_rState.m_i32Depth == 0)
        return finish(object, reader, true);
    if (*pendingMark >= 0)
        return CHUNK_OK;
    *pendingMark = static_cast<int32_t>(t_rState.m_rPending.size());
    t_rState.m_rPending.push_back({object, finish, pendingMark});
    return CHUNK_OK;
}

void LoadScopeC::forget(int32_t* pendingMark)
{
    if (*pendingMark < 0)
        return;
    const auto index = static_cast<size_t>(*pendingMark);
    if (index < t_rState.m_rPending.size() && t_rState.m_rPending[index].m_pMark == pendingMark)
        t_rState.m_rPending[index].m_pObject = nullptr;
    *pendingMark = -1;
}

} // namespace zx
