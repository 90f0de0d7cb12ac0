// Effect base: name, flags, the active span and the holding layer. The base
// part of the stored form (name, flags, the span's chunks) is written where
// the concrete effect puts it, by convention in its chunk 0x1000.
#include "document/effect.h"

#include "document/active_span.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

namespace {
constexpr size_t MAX_STORED_NAME = 255;
}

EffectC::EffectC() : m_pActiveSpan(new ActiveSpanC()) {}

EffectC::EffectC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

EffectC::~EffectC()
{
    // Undo copies share the live effect's span.
    if (!is_undo_copy())
        release_block(m_pActiveSpan);
}

void EffectC::copy(EditableBlockC* other)
{
    auto* o = static_cast<EffectC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_ui32Flags = o->m_ui32Flags;
    if (!m_pActiveSpan)
        m_pActiveSpan = new ActiveSpanC();
    if (o->m_pActiveSpan)
        m_pActiveSpan->copy(o->m_pActiveSpan);
    m_pLayer = o->m_pLayer;
}

void EffectC::restore(EditableBlockC* other)
{
    auto* o = static_cast<EffectC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_ui32Flags = o->m_ui32Flags;
    m_pActiveSpan = o->m_pActiveSpan;
    m_pLayer = o->m_pLayer;
}

int32_t EffectC::save(ChunkWriterC* writer)
{
    write_stored_text(writer, m_sName, MAX_STORED_NAME);
    zx::fields::write_u32(writer, m_ui32Flags);
    return m_pActiveSpan ? m_pActiveSpan->save(writer) : writer->get_error();
}

int32_t EffectC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        // A bad span keeps the keys read so far; a failed read stays sticky in
        // the reader and ends the caller's loop.
        std::string name;
        if (reader->read_text(name) == CHUNK_OK)
            m_sName = name;
        if (uint32_t flags = 0; zx::fields::read_u32(reader, &flags) == CHUNK_OK)
            m_ui32Flags = flags;
        if (m_pActiveSpan)
            m_pActiveSpan->load(reader);
        return CHUNK_OK;
    });
}

void EffectC::set_name(const char* name) { m_sName = name ? name : ""; }
const char* EffectC::get_name() { return m_sName.c_str(); }
void EffectC::set_flags(uint32_t flags) { m_ui32Flags = flags; }
void EffectC::add_flags(uint32_t flags) { m_ui32Flags |= flags; }
void EffectC::del_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
void EffectC::toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
uint32_t EffectC::get_flags() { return m_ui32Flags; }
ActiveSpanC* EffectC::get_active_span() { return m_pActiveSpan; }
FamilyIdentC EffectC::get_super_class_id() { return FAMILY_EFFECT; }
uint32_t EffectC::update_notify(int32_t, int32_t, int32_t) { return 0; }
