// Abstract base of every effect (built in or from a plug-in library): name,
// flags, the active span that says when it is visible, and the layer that
// holds it. 37 virtual operations in a fixed order that separately built
// plug-ins rely on (`initialize` slot 33, `render` slot 34).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "document/editable_block.h"
#include "foundation/types.h"

class ActiveSpanC;
class DeviceSetC;
class FileHandleC;
class FrameTimeC;
class LayerC;
class ParamC;
class ParamGroupC;

constexpr int32_t DEFAULT_PARAM_POSITION = 1;
constexpr int32_t DEFAULT_PARAM_ROTATION = 2;
constexpr int32_t DEFAULT_PARAM_SCALE = 3;
constexpr int32_t DEFAULT_PARAM_PIVOT = 4;

class EffectC : public EditableBlockC {
public:
    EffectC();                                   // new span, flags 0x24
    explicit EffectC(EditableBlockC* liveObject); // undo copy: no span of its own
    ~EffectC() override;                         // slot 4

    EffectC* create() override = 0;                                      // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override = 0; // slot 5
    void copy(EditableBlockC* other) override;                           // slot 6
    void restore(EditableBlockC* other) override;                        // slot 7
    int32_t save(ChunkWriterC* writer) override;                         // slot 14: base part
    int32_t load(ChunkReaderC* reader) override;                         // slot 15: base part
    virtual void set_name(const char* name);                             // slot 16
    virtual const char* get_name();                                      // slot 17
    virtual int32_t get_param_group_count() = 0;                         // slot 18
    virtual ParamGroupC* get_param_group(int32_t index) = 0;             // slot 19
    virtual void set_flags(uint32_t flags);                              // slot 20
    virtual void add_flags(uint32_t flags);                              // slot 21
    virtual void del_flags(uint32_t flags);                              // slot 22
    virtual void toggle_flags(uint32_t flags);                           // slot 23
    virtual uint32_t get_flags();                                        // slot 24
    virtual ActiveSpanC* get_active_span();                              // slot 25
    virtual FamilyIdentC get_super_class_id();                           // slot 26
    virtual ClassIdentC get_class_id() = 0;                              // slot 27
    virtual const char* get_class_name() = 0;                            // slot 28
    virtual void set_default_file(int32_t time, FileHandleC* handle) = 0; // slot 29
    virtual ParamC* get_default_param(int32_t role) = 0;                 // slot 30
    virtual uint32_t update_notify(int32_t groupId, int32_t paramId, int32_t time); // slot 31
    virtual bool hit_test(const Vec2C& point) = 0;                       // slot 32
    virtual void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) = 0; // slot 33
    virtual void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) = 0; // slot 34
    virtual Box2C get_bbox() = 0;                                        // slot 35
    virtual Affine2C* get_transform() = 0;                               // slot 36

    // The stored name whole, NUL bytes included (get_name stops at the
    // first). Not slots: plug-ins built earlier are unaffected.
    const std::string& get_name_text() const { return m_sName; }
    void set_name_text(std::string name) { m_sName = std::move(name); }
    LayerC* get_layer() const { return m_pLayer; }
    void set_layer(LayerC* layer) { m_pLayer = layer; }

protected:
    std::string m_sName;
    uint32_t m_ui32Flags = 0x24;
    ActiveSpanC* m_pActiveSpan = nullptr;
    LayerC* m_pLayer = nullptr;
};
