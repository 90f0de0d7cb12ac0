// Fixed parameter group: see fixed_param_group.h.
#include "builtin/image/fixed_param_group.h"

#include "animation/param.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

// Keeps a fixed row of parameter pointers and saves, loads, copies and shares them slot by slot,
// with the count and chunk ids taken from the layout. Both constructors leave the slots null until
// set_param fills them, so the other methods have to allow for an empty slot. The layout is held
// by reference, and its address also decides whether copy and restore accept another group. Saving
// follows the layout's save order, while loading finds the slot from the chunk id, so neither
// depends on the other's order.
FixedParamGroupC::FixedParamGroupC(EffectC* parent, int32_t id, const char* name, const FixedGroupLayoutC& layout)
    : ParamGroupC(parent, id), m_rLayout(layout), m_rParams(static_cast<size_t>(layout.m_i32Count), nullptr)
{
    set_name(name);
}

FixedParamGroupC::FixedParamGroupC(EditableBlockC* liveObject, const FixedGroupLayoutC& layout)
    : ParamGroupC(liveObject), m_rLayout(layout), m_rParams(static_cast<size_t>(layout.m_i32Count), nullptr)
{
}

FixedParamGroupC::~FixedParamGroupC()
{
    // After restore an undo copy holds the same pointers as the live group, so releasing them here
    // would take the parameters away from it.
    if (is_undo_copy())
        return;
    for (ParamC*& p : m_rParams)
        release_block(p);
}

void FixedParamGroupC::set_param(int32_t index, ParamC* param)
{
    ParamC*& slot = m_rParams[static_cast<size_t>(index)];
    release_block(slot);
    slot = param;
}

bool FixedParamGroupC::same_layout(const FixedParamGroupC& other) const
{
    // Compares addresses, not table contents. The same layout object also means equal slot counts,
    // which lets copy use one index for both groups.
    return &other.m_rLayout == &m_rLayout;
}

void FixedParamGroupC::copy(EditableBlockC* other)
{
    auto* o = dynamic_cast<FixedParamGroupC*>(other);
    if (!o || o == this || !same_layout(*o))
        return;
    ParamGroupC::copy(other);
    for (size_t i = 0; i < m_rParams.size(); ++i) {
        ParamC* mine = m_rParams[i];
        ParamC* theirs = o->m_rParams[i];
        if (!mine || !theirs)
            continue;
        mine->copy(theirs);
        mine->set_parent(this);
    }
}

void FixedParamGroupC::restore(EditableBlockC* other)
{
    auto* o = dynamic_cast<FixedParamGroupC*>(other);
    if (!o || o == this || !same_layout(*o))
        return;
    ParamGroupC::restore(other);
    // Only pointers are copied, so both groups now refer to the same parameter objects.
    m_rParams = o->m_rParams;
}

int32_t FixedParamGroupC::save(ChunkWriterC* writer)
{
    writer->start_chunk(FIXED_GROUP_CHUNK_BASE, FIXED_GROUP_CHUNK_VERSION);
    ParamGroupC::save(writer);
    writer->complete_chunk();
    for (int32_t n = 0; n < m_rLayout.m_i32Count; ++n) {
        // The order table yields a get_param index, which then picks both the id and the slot:
        // with an order of {2, 0, 1}, the first chunk written is parameter 2 under m_pChunkIds[2].
        const int32_t index = m_rLayout.m_pSaveOrder[n];
        ParamC* p = m_rParams[static_cast<size_t>(index)];
        if (!p)
            continue;
        writer->start_chunk(m_rLayout.m_pChunkIds[index], FIXED_GROUP_CHUNK_VERSION);
        p->save(writer);
        writer->complete_chunk();
    }
    // Write failures are sticky in the writer.
    return writer->get_error();
}

int32_t FixedParamGroupC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        for (;;) {
            const int32_t status = reader->next_chunk();
            if (status != CHUNK_OK)
                return status;
            int32_t result = CHUNK_OK;
            if (reader->get_chunk_version() == FIXED_GROUP_CHUNK_VERSION) {
                const uint32_t id = reader->get_chunk_id();
                if (id == FIXED_GROUP_CHUNK_BASE) {
                    result = ParamGroupC::load(reader);
                } else {
                    for (int32_t i = 0; i < m_rLayout.m_i32Count; ++i) {
                        if (m_rLayout.m_pChunkIds[i] != id)
                            continue;
                        if (ParamC* p = m_rParams[static_cast<size_t>(i)])
                            result = p->load(reader);
                        break;
                    }
                }
            }
            // The chunk is left even after a failed load, and the load's own error takes
            // precedence over the one from leaving.
            const int32_t exitStatus = reader->exit_chunk();
            if (!chunk_ok(result))
                return result;
            if (!chunk_ok(exitStatus))
                return exitStatus;
        }
    });
}

int32_t FixedParamGroupC::get_param_count() { return m_rLayout.m_i32Count; }

ParamC* FixedParamGroupC::get_param(int32_t index)
{
    if (index < 0 || index >= m_rLayout.m_i32Count)
        return nullptr;
    return m_rParams[static_cast<size_t>(index)];
}

uint32_t FixedParamGroupC::get_param_chunk_id(int32_t index) const
{
    if (index < 0 || index >= m_rLayout.m_i32Count)
        return 0;
    return m_rLayout.m_pChunkIds[index];
}
