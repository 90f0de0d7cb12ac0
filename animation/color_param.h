// RGBA colour parameter, clamped to 0..1. See param_base.h for ownership,
// clamping and threading.
#pragma once

#include <cstdint>

#include "animation/param_base.h"

// Pairs a plain RGBA value with the track kept by ParamC for the animated case. Timed access goes
// through set_value and get_value, while set_stored_value only assigns: it neither clamps, writes
// a key nor notifies, as loading needs.
class ColorParamC : public ParamC {
public:
    ColorParamC();
    ColorParamC(ParamGroupC* parent, const char* name, const ColorC& value, int32_t id, int32_t style,
                bool animatable);
    explicit ColorParamC(EditableBlockC* liveObject);

    ColorParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_COLOR; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    virtual int32_t set_value(int32_t time, const ColorC& value);         // slot 37
    virtual void get_value(int32_t time, ColorC* out);                    // slot 38

    // Calls the virtual get_value, so an override in a derived class also decides what this
    // returns.
    ColorC value_at(int32_t time) { ColorC v; get_value(time, &v); return v; }
    // As stored, unclamped (see ParamC::set_stored_header).
    void set_stored_value(const ColorC& value) { m_rValue = value; }

private:
    // Opaque black until a colour is set or loaded.
    ColorC m_rValue{0.0f, 0.0f, 0.0f, 1.0f};
};
