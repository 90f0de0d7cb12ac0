// Two-component vector parameter. See param_base.h for ownership, clamping
// and threading.
#pragma once

#include <cstdint>

#include "animation/param_base.h"

// Holds a constant value with its limits and step, and defers to the inherited track once the
// parameter is animated. The limits count only while PF_CLAMPED is set in the inherited flags, and
// set_range() keeps that flag in step with them.
class Vec2ParamC : public ParamC {
public:
    Vec2ParamC();
    Vec2ParamC(ParamGroupC* parent, const char* name, const Vec2C& value, int32_t id, int32_t style,
               bool animatable, const Vec2C& minimum, const Vec2C& maximum, float increment);
    explicit Vec2ParamC(EditableBlockC* liveObject);

    Vec2ParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_VECTOR2; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    // Virtual functions take their table slots in declaration order, so inserting or reordering
    // one from here on shifts the numbers noted beside them.
    virtual void set_range(const Vec2C& minimum, const Vec2C& maximum);   // slot 37
    virtual Vec2C get_min();                                              // slot 38
    virtual Vec2C get_max();                                              // slot 39
    virtual int32_t set_value(int32_t time, const Vec2C& value);          // slot 40
    virtual void get_value(int32_t time, Vec2C* out);                     // slot 41

    Vec2C value_at(int32_t time) { Vec2C v; get_value(time, &v); return v; }
    // As stored (see ParamC::set_stored_header).
    void set_stored_values(const Vec2C& value, float increment, const Vec2C& minimum, const Vec2C& maximum)
    {
        // Plain assignment: the value is not clamped and PF_CLAMPED is not derived from the
        // limits, as it would be through set_range().
        m_rValue = value;
        m_fIncrement = increment;
        m_rMin = minimum;
        m_rMax = maximum;
    }

private:
    Vec2C m_rValue;
    Vec2C m_rMin;
    Vec2C m_rMax;
    // Replaced by the long constructor, by copying and by loading.
    float m_fIncrement = 0.01f;
};
