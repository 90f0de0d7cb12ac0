// Layers: see layer.h for ownership and the stored form.
#include "document/layer.h"

#include <cstddef>

#include "classes/class_registry.h"
#include "document/active_span.h"
#include "document/class_kind.h"
#include "document/effect.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

namespace {
constexpr size_t MAX_STORED_NAME = 255;
}

LayerC::LayerC() : m_pActiveSpan(new ActiveSpanC()) {}

LayerC::LayerC(SceneC* scene) : m_pActiveSpan(new ActiveSpanC()), m_pScene(scene) {}

// The span pointer stays null here until restore or copy fills it in.
LayerC::LayerC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

LayerC::~LayerC()
{
    // An undo copy's span and effects are shared with the live layer, so releasing them here would
    // take them away from a layer still using them.
    if (is_undo_copy())
        return;
    release_effects();
    release_block(m_pActiveSpan);
}

// Null entries are skipped. The list is emptied afterwards so that no released pointer stays
// behind when copy goes on to refill it.
void LayerC::release_effects()
{
    for (EffectC* e : m_rEffects)
        if (e)
            e->release();
    m_rEffects.clear();
}

LayerC* LayerC::create() { return new LayerC(); }

EditableBlockC* LayerC::create_for_undo(EditableBlockC* liveObject) { return new LayerC(liveObject); }

// Makes a deep copy: the span's contents are copied and each effect is duplicated, while the scene
// pointer is taken over as it is. The argument must be a LayerC, since the cast is not checked.
// Copying a layer onto itself has to stop early, because its effects would be released before they
// could be duplicated.
void LayerC::copy(EditableBlockC* other)
{
    auto* o = static_cast<LayerC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_ui32Flags = o->m_ui32Flags;
    m_pScene = o->m_pScene;
    if (!m_pActiveSpan)
        m_pActiveSpan = new ActiveSpanC();
    if (o->m_pActiveSpan)
        m_pActiveSpan->copy(o->m_pActiveSpan);
    if (!is_undo_copy())
        release_effects();
    else
        m_rEffects.clear();
    // Order is kept, but null entries and failed duplicates are left out, so later indexes can
    // shift: [A, null, B] becomes copies of A and B at 0 and 1.
    for (EffectC* e : o->m_rEffects) {
        if (!e)
            continue;
        auto* d = static_cast<EffectC*>(e->duplicate());
        if (!d)
            continue;
        d->set_layer(this);
        m_rEffects.push_back(d);
    }
}

// Takes the other's pointers where copy would duplicate: afterwards both layers refer to the same
// span and effects. Effects that were in this list before are dropped from it without being
// released.
void LayerC::restore(EditableBlockC* other)
{
    auto* o = static_cast<LayerC*>(other);
    if (!o || o == this)
        return;
    m_sName = o->m_sName;
    m_rEffects = o->m_rEffects;
    m_ui32Flags = o->m_ui32Flags;
    m_pActiveSpan = o->m_pActiveSpan;
    m_pScene = o->m_pScene;
}

int32_t LayerC::save(ChunkWriterC* writer)
{
    writer->start_chunk(LAYER_CHUNK_HEADER, 1);
    write_stored_text(writer, m_sName, MAX_STORED_NAME);
    zx::fields::write_u32(writer, m_ui32Flags);
    // Without a span the header chunk ends after the flags, and the status comes from the writer
    // instead.
    const int32_t result = m_pActiveSpan ? m_pActiveSpan->save(writer) : writer->get_error();
    writer->complete_chunk();

    // The test runs before the decrement, so the unsigned index cannot wrap: three effects give 2,
    // 1, 0 and an empty list gives no pass.
    for (size_t i = m_rEffects.size(); i-- > 0;) {
        EffectC* e = m_rEffects[i];
        if (!e)
            continue;
        const ClassIdentC id = e->get_class_id();
        const char* className = e->get_class_name();
        // A null class name is stored as empty text, and a long one is cut to its first 255 bytes.
        const std::string storedName = std::string(className ? className : "").substr(0, MAX_STORED_NAME);
        writer->start_chunk(LAYER_CHUNK_EFFECT, 1);
        // Class id, class name, body: load_chunks reads them in this order and needs the id to
        // create the object before the body can be read.
        zx::fields::write_class_id(writer, id);
        writer->write_text(storedName.c_str());
        e->save(writer);
        writer->complete_chunk();
    }
    return result;
}

int32_t LayerC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        // Effects read are collected and put in front once at the end: the same
        // order as inserting each at index 0, without quadratic moves for layers
        // with very many effects.
        std::vector<EffectC*> loaded;
        // The status is kept until the end: effects read before a failure still join the layer,
        // which then owns them.
        const int32_t status = load_chunks(reader, loaded);
        for (EffectC* e : loaded)
            if (m_pUndo)
                m_pUndo->add_discardable_data(e, UNDO_ADDED);
        // Chunks read as C, B, A are inserted reversed, so a layer that held X ends up as A, B, C,
        // X.
        m_rEffects.insert(m_rEffects.begin(), loaded.rbegin(), loaded.rend());
        for (EffectC* e : loaded)
            e->set_layer(this);
        return status;
    });
}

// Reads chunks until the end or the first failure and appends each created effect to `loaded` in
// file order. A chunk with another id or version is not an error: its content is left unread and
// the loop moves on.
int32_t LayerC::load_chunks(ChunkReaderC* reader, std::vector<EffectC*>& loaded)
{
    ClassRegistryC* registry = reader->get_class_registry();
    for (;;) {
        const int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            return CHUNK_OK;
        if (status != CHUNK_OK)
            return status;
        const uint32_t id = reader->get_chunk_id();
        const uint32_t version = reader->get_chunk_version();
        int32_t result = CHUNK_OK;
        if (id == LAYER_CHUNK_HEADER && version == 1) {
            std::string name;
            // Name and flags change only when their read succeeds; otherwise the layer keeps the
            // values it had.
            if (reader->read_text(name) == CHUNK_OK)
                m_sName = name;
            if (uint32_t flags = 0; zx::fields::read_u32(reader, &flags) == CHUNK_OK)
                m_ui32Flags = flags;
            result = m_pActiveSpan ? m_pActiveSpan->load(reader) : reader->get_error();
        } else if (id == LAYER_CHUNK_EFFECT && version == 1) {
            ClassIdentC classId;
            std::string className;
            zx::fields::read_class_id(reader, &classId);
            result = reader->read_text(className);
            if (result == CHUNK_OK) {
                SharedBlockC* object = nullptr;
                switch (zx::create_of_kind(registry, classId, zx::ClassKindE::EFFECT, &object)) {
                case zx::CreateResultE::CREATED: {
                    auto* effect = static_cast<EffectC*>(object);
                    result = effect->load(reader);
                    // Appended even if its body failed to load, so that the layer takes ownership
                    // and the object is not lost.
                    loaded.push_back(effect);
                    break;
                }
                case zx::CreateResultE::MISSING: {
                    // The missing blank before "cannot" is the system's own text.
                    const std::string text = "Load Layer: Effect " + className + zx::format_class_id(classId) +
                                             "cannot be created. Propably missing DLL.";
                    reader->add_error_message(text.c_str());
                    result = CHUNK_ERR_READ;
                    break;
                }
                case zx::CreateResultE::WRONG_KIND: {
                    const std::string text = "Load Layer: Effect " + className + zx::format_class_id(classId) +
                                             " is not an effect class.";
                    reader->add_error_message(text.c_str());
                    result = CHUNK_ERR_READ;
                    break;
                }
                }
            }
        }
        // The chunk is left before either status is tested, also after a failed body. The body's
        // error is returned ahead of one from leaving the chunk.
        const int32_t exitStatus = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(exitStatus))
            return exitStatus;
    }
}

EffectC* LayerC::get_effect(int32_t index) const
{
    // A negative index must be caught before the cast below, which would turn it into a huge
    // unsigned value.
    if (index < 0 || index >= get_effect_count())
        return nullptr;
    return m_rEffects[static_cast<size_t>(index)];
}

void LayerC::add_effect(EffectC* effect)
{
    if (!effect)
        return;
    // With an undo recorder set, the effect is recorded as added, just as load does for the
    // effects it reads.
    if (m_pUndo)
        m_pUndo->add_discardable_data(effect, UNDO_ADDED);
    m_rEffects.insert(m_rEffects.begin(), effect);
    effect->set_layer(this);
}

void LayerC::render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    if (!m_pActiveSpan || !m_pActiveSpan->is_visible(time))
        return;
    // Times nest: the layer's span is tested in scene time, an effect's span in layer time. With
    // the layer starting at 100 and an effect at 30, scene time 150 is 50 in the layer and 20 in
    // the effect.
    const int32_t local = tick_sub(time, m_pActiveSpan->get_start());
    for (size_t j = m_rEffects.size(); j-- > 0;) {
        EffectC* e = m_rEffects[j];
        ActiveSpanC* span = e ? e->get_active_span() : nullptr;
        if (span && span->is_visible(local))
            e->render(tick_sub(local, span->get_start()), devices, frameTime);
    }
}
