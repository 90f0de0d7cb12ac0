/*
 * Does the storing, copying, hit testing and projecting for the effects, working through the group
 * list that add_group fills. The order in which a derived constructor adds its groups is part of
 * the stored form, because save makes a group's chunk id from its index and load turns the id back
 * into one. Drawing starts with project_layout, which also sets the box that hit_test reads.
 */
#include "zug_effect_base.h"

#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

ZugEffectBaseC::~ZugEffectBaseC()
{
    // An undo copy can hold the same group pointers as the live object, since restore assigns the
    // list without taking references; releasing them here as well would release them twice.
    if (!is_undo_copy())
        for (ParamListGroupC* g : m_rGroups)
            if (g)
                g->release();
}

// Groups are copied into, never replaced: a group's copy keeps the
// parameters the effects hold pointers to.
void ZugEffectBaseC::copy(EditableBlockC* other)
{
    auto* o = static_cast<ZugEffectBaseC*>(other);
    if (!o || o == this)
        return;
    EffectC::copy(other);
    for (size_t i = 0; i < m_rGroups.size() && i < o->m_rGroups.size(); ++i)
        m_rGroups[i]->copy(o->m_rGroups[i]);
}

// Unlike copy, this takes over the other object's group pointers, not their contents.
void ZugEffectBaseC::restore(EditableBlockC* other)
{
    EffectC::restore(other);
    m_rGroups = static_cast<ZugEffectBaseC*>(other)->m_rGroups;
}

int32_t ZugEffectBaseC::save(ChunkWriterC* writer)
{
    writer->start_chunk(0x1000, 1);
    int32_t status = EffectC::save(writer);
    writer->complete_chunk();
    for (size_t i = 0; i < m_rGroups.size(); ++i) {
        // Group 0 goes to 0x2000, group 1 to 0x3000 and so on.
        writer->start_chunk(0x2000 + 0x1000 * static_cast<uint32_t>(i), 1);
        status = m_rGroups[i]->save(writer);
        writer->complete_chunk();
    }
    return status != CHUNK_OK ? status : writer->get_error();
}

int32_t ZugEffectBaseC::load(ChunkReaderC* reader)
{
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            return CHUNK_OK;
        if (status != CHUNK_OK)
            return status;
        const uint32_t id = reader->get_chunk_id();
        int32_t result = CHUNK_OK;
        if (reader->get_chunk_version() == 1) {
            if (id == 0x1000) {
                result = EffectC::load(reader);
            } else if (id >= 0x2000 && (id & 0xFFF) == 0) {
                // Chunk 0x4000 gives index 2. An index beyond the effect's groups leaves result at
                // CHUNK_OK, so the chunk is skipped without an error.
                const size_t index = (id - 0x2000) / 0x1000;
                if (index < m_rGroups.size())
                    result = m_rGroups[index]->load(reader);
            }
        }
        status = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(status))
            return status;
    }
}

ParamGroupC* ZugEffectBaseC::get_param_group(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_rGroups.size()))
        return nullptr;
    return m_rGroups[static_cast<size_t>(index)];
}

bool ZugEffectBaseC::hit_test(const Vec2C& p)
{
    // The first corner's edges count as inside and the second's as outside, so two boxes that
    // share an edge are not both hit there.
    return p.x >= m_rBBox.m_rFirst.x && p.x < m_rBBox.m_rSecond.x && p.y >= m_rBBox.m_rFirst.y &&
           p.y < m_rBBox.m_rSecond.y;
}

ParamListGroupC* ZugEffectBaseC::add_group(const char* name)
{
    // The index passed is the list's size before the push, which equals the group's own position;
    // creating it after the push would shift it by one.
    ParamListGroupC* g = ParamListGroupC::create_group(this, name, static_cast<int32_t>(m_rGroups.size()));
    m_rGroups.push_back(g);
    return g;
}

ViewportBaseC* ZugEffectBaseC::project_layout(DeviceSetC* devices, Box2C* layout)
{
    auto* g = devices ? static_cast<GraphicsDeviceBaseC*>(devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE))
                      : nullptr;
    auto* view = g ? static_cast<ViewportBaseC*>(g->get_interface(FAMILY_VIEWPORT)) : nullptr;
    // On this path neither the caller's box nor the effect's own box is changed.
    if (!view)
        return nullptr;
    const Box2C l = view->get_layout()->normalized();
    m_rBBox = l;
    *layout = l;
    view->set_ortho(l, l.m_rFirst.x, l.m_rSecond.x, l.m_rSecond.y, l.m_rFirst.y, -1.0f, 1.0f);
    return view;
}
