// Parameter list group: see param_list_group.h.
#include "document/param_list_group.h"

#include <cstddef>

#include "animation/param.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

ParamListGroupC::ParamListGroupC(EffectC* parent, const char* name, int32_t id) : ParamGroupC(parent, id)
{
    // A null name ends up as the empty string.
    set_name(name);
}

ParamListGroupC::~ParamListGroupC()
{
    // The parameters of an undo copy may be the live group's own objects, so only a live group
    // releases them.
    if (!is_undo_copy())
        release_params();
}

ParamListGroupC* ParamListGroupC::create_group(EffectC* parent, const char* name, int32_t id)
{
    return new ParamListGroupC(parent, name, id);
}

void ParamListGroupC::release_params()
{
    for (ParamC* p : m_rParams)
        if (p)
            p->release();
    m_rParams.clear();
}

ParamListGroupC* ParamListGroupC::create() { return new ParamListGroupC(); }

EditableBlockC* ParamListGroupC::create_for_undo(EditableBlockC* liveObject) { return new ParamListGroupC(liveObject); }

// Afterwards the list follows the other group's order, without its null entries. The two branches
// differ in what happens to the parameters held before: an undo copy just forgets them, a live
// group reuses or releases them.
void ParamListGroupC::copy(EditableBlockC* other)
{
    auto* o = static_cast<ParamListGroupC*>(other);
    if (!o || o == this)
        return;
    ParamGroupC::copy(other);
    if (is_undo_copy()) {
        // The parameters are the live group's: never written into.
        m_rParams.clear();
        for (ParamC* p : o->m_rParams) {
            if (ParamC* d = p ? static_cast<ParamC*>(p->duplicate()) : nullptr) {
                d->set_parent(this);
                m_rParams.push_back(d);
            }
        }
        return;
    }
    // Effects keep pointers to the parameters they made, so a parameter the
    // other group also has (same id and type) is copied in place and stays
    // the same object; only the others are duplicated or released.
    std::vector<ParamC*> own = std::move(m_rParams);
    // A moved-from vector is valid but its content is unspecified; clearing makes it surely empty
    // before the loop appends.
    m_rParams.clear();
    // With own ids 1 and 2 and the other's 2 and 3, all of one type, 2 is copied in place, 3 is
    // duplicated and 1 is released at the end.
    for (ParamC* p : o->m_rParams) {
        if (!p)
            continue;
        ParamC* target = nullptr;
        for (ParamC*& q : own) {
            if (q && q->get_id() == p->get_id() && q->get_type() == p->get_type()) {
                target = q;
                // Marks the parameter as taken: a second entry with the same id and type cannot
                // claim it again, and the release loop below passes it over.
                q = nullptr;
                break;
            }
        }
        if (target)
            target->copy(p);
        else
            target = static_cast<ParamC*>(p->duplicate());
        if (!target)
            continue;
        // The copy took the other's parent: it belongs to this group.
        target->set_parent(this);
        m_rParams.push_back(target);
    }
    for (ParamC* q : own)
        if (q)
            q->release();
}

// Shares the other group's parameter objects instead of duplicating them. Pointers held before are
// overwritten, not released.
void ParamListGroupC::restore(EditableBlockC* other)
{
    auto* o = static_cast<ParamListGroupC*>(other);
    if (!o || o == this)
        return;
    ParamGroupC::restore(other);
    m_rParams = o->m_rParams;
}

int32_t ParamListGroupC::save(ChunkWriterC* writer)
{
    writer->start_chunk(GROUP_CHUNK_BASE, 1);
    ParamGroupC::save(writer);
    writer->complete_chunk();
    for (ParamC* p : m_rParams) {
        if (!p)
            continue;
        // The parameter's id is part of the chunk id, so id 3 is stored under GROUP_CHUNK_PARAM +
        // 3. Changing a parameter's id therefore cuts it off from values already stored.
        writer->start_chunk(GROUP_CHUNK_PARAM + static_cast<uint32_t>(p->get_id()), 1);
        // The type goes ahead of the body so that load can check it before letting the parameter
        // read.
        zx::fields::write_u32(writer, static_cast<uint32_t>(p->get_type()));
        p->save(writer);
        writer->complete_chunk();
    }
    // Write failures are sticky in the writer, which the caller asks.
    return 0;
}

// Fills parameters the group already has and creates none, so they must be added before loading. A
// parameter without a stored chunk keeps its value.
int32_t ParamListGroupC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        for (;;) {
            const int32_t status = reader->next_chunk();
            // The end of the chunks leaves the loop here too, with CHUNK_END as the status
            // returned.
            if (status != CHUNK_OK)
                return status;
            const uint32_t id = reader->get_chunk_id();
            int32_t result = CHUNK_OK;
            if (id == GROUP_CHUNK_BASE) {
                if (reader->get_chunk_version() == 1)
                    result = ParamGroupC::load(reader);
            } else if (id >= GROUP_CHUNK_PARAM) {
                ParamC* p = nullptr;
                for (ParamC* q : m_rParams) {
                    if (q && static_cast<uint32_t>(q->get_id()) + GROUP_CHUNK_PARAM == id) {
                        p = q;
                        break;
                    }
                }
                if (p) {
                    uint32_t type = 0;
                    result = zx::fields::read_u32(reader, &type);
                    // A stored value of another type is skipped without an error: the result stays
                    // CHUNK_OK, the body is left unread and the parameter keeps its value.
                    if (result == CHUNK_OK && type == static_cast<uint32_t>(p->get_type()))
                        result = p->load(reader);
                }
            }
            const int32_t exitStatus = reader->exit_chunk();
            if (!chunk_ok(result))
                return result;
            if (!chunk_ok(exitStatus))
                return exitStatus;
        }
    });
}

int32_t ParamListGroupC::get_param_count() { return static_cast<int32_t>(m_rParams.size()); }

ParamC* ParamListGroupC::get_param(int32_t index)
{
    if (index < 0 || index >= get_param_count())
        return nullptr;
    return m_rParams[static_cast<size_t>(index)];
}

// Appends at the end and ignores null. A live group releases the parameter later; its parent is
// not set here.
void ParamListGroupC::add_param(ParamC* param)
{
    if (param)
        m_rParams.push_back(param);
}

// Takes the pointer out without releasing the parameter; later ones move down one index. An index
// out of range changes nothing.
void ParamListGroupC::remove_param(int32_t index)
{
    if (index < 0 || index >= get_param_count())
        return;
    m_rParams.erase(m_rParams.begin() + index);
}

// If several parameters share an id, the earliest in the list is found, which is also the one load
// fills.
ParamC* ParamListGroupC::find_param(int32_t id)
{
    for (ParamC* p : m_rParams)
        if (p && p->get_id() == id)
            return p;
    return nullptr;
}
