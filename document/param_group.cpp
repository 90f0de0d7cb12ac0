// Parameter group base: name, flags, id and the owning effect. The base part
// of the stored form (name, flags) has no chunk of its own.
#include "document/param_group.h"

#include "document/effect.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

namespace {
constexpr size_t MAX_STORED_NAME = 255;
}

void ParamGroupC::copy(EditableBlockC* other)
{
    auto* o = static_cast<ParamGroupC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_ui32Flags = o->m_ui32Flags;
    m_i32Id = o->m_i32Id;
}

void ParamGroupC::restore(EditableBlockC* other)
{
    auto* o = static_cast<ParamGroupC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_ui32Flags = o->m_ui32Flags;
    m_pParent = o->m_pParent;
    m_i32Id = o->m_i32Id;
}

int32_t ParamGroupC::save(ChunkWriterC* writer)
{
    write_stored_text(writer, m_sName, MAX_STORED_NAME);
    return zx::fields::write_u32(writer, m_ui32Flags);
}

int32_t ParamGroupC::load(ChunkReaderC* reader)
{
    // Read failures stay sticky in the reader; the caller's next chunk
    // request reports them.
    std::string name;
    if (reader->read_text(name) == CHUNK_OK)
        m_sName = name;
    if (uint32_t flags = 0; zx::fields::read_u32(reader, &flags) == CHUNK_OK)
        m_ui32Flags = flags;
    return 0;
}

const char* ParamGroupC::get_name() { return m_sName.c_str(); }
void ParamGroupC::set_name(const char* name) { m_sName = name ? name : ""; }

uint32_t ParamGroupC::update_notify(int32_t paramId, int32_t time)
{
    return m_pParent ? m_pParent->update_notify(m_i32Id, paramId, time) : 0;
}

int32_t ParamGroupC::get_id() { return m_i32Id; }
void ParamGroupC::set_id(int32_t id) { m_i32Id = id; }
EffectC* ParamGroupC::get_parent() { return m_pParent; }
void ParamGroupC::set_flags(uint32_t flags) { m_ui32Flags = flags; }
void ParamGroupC::add_flags(uint32_t flags) { m_ui32Flags |= flags; }
void ParamGroupC::del_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
void ParamGroupC::toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
uint32_t ParamGroupC::get_flags() { return m_ui32Flags; }
