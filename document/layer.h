// A layer of a scene: a named, ordered list of effects with an active span
// that says when the layer is visible. Index 0 is drawn last, on top. A live
// layer owns its span and its effects; an undo copy shares them. Stored form:
// chunk 0x1000 (name, flags, the span's chunks), then one chunk 0x2000 per
// effect from the last index down to 0 (class id, class name, the effect's
// body); reading inserts each effect at index 0, so the order comes back as
// saved. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/document_ids.h"
#include "document/editable_block.h"

class ActiveSpanC;
class DeviceSetC;
class EffectC;
class FrameTimeC;
class SceneC;

class LayerC : public EditableBlockC {
public:
    LayerC();                                      // new span, no scene
    explicit LayerC(SceneC* scene);                // new span, parent scene
    explicit LayerC(EditableBlockC* liveObject);   // undo copy: no span of its own
    ~LayerC() override;                            // slot 4

    LayerC* create() override;                                             // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15

    ActiveSpanC* get_active_span() { return m_pActiveSpan; }
    int32_t get_effect_count() const { return static_cast<int32_t>(m_rEffects.size()); }
    // Null outside the range.
    EffectC* get_effect(int32_t index) const;
    // Inserts at index 0 (existing effects move up) and makes this the
    // effect's layer.
    void add_effect(EffectC* effect);

    const char* get_name() const { return m_sName.c_str(); }
    void set_name(const char* name) { m_sName = name ? name : ""; }
    // The stored name whole, NUL bytes included (get_name stops at the first).
    const std::string& get_name_text() const { return m_sName; }
    void set_name_text(std::string name) { m_sName = std::move(name); }
    uint32_t get_flags() const { return m_ui32Flags; }
    void set_flags(uint32_t flags) { m_ui32Flags = flags; }
    SceneC* get_scene() const { return m_pScene; }
    void set_scene(SceneC* scene) { m_pScene = scene; }

    // The layer side of one frame at scene time `time`: when the span is
    // visible, effects from the last index down to 0 whose own span is
    // visible at the layer's local time are rendered at their local time.
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime);

private:
    void release_effects();
    int32_t load_chunks(ChunkReaderC* reader, std::vector<EffectC*>& loaded);

    std::string m_sName;
    std::vector<EffectC*> m_rEffects;
    uint32_t m_ui32Flags = 0x14;
    ActiveSpanC* m_pActiveSpan = nullptr;
    SceneC* m_pScene = nullptr;
};
