// Float parameter. See param_base.h for ownership, clamping and threading.
#pragma once

#include <cstdint>

#include "animation/param_base.h"

// Declares a parameter that stores a float, its limits and its step beside what ParamC holds.
// Callers change it with set_value and read it with get_value or value_at, each for a given time,
// while set_stored_values takes values read from a chunk. The slot numbers noted at the virtual
// methods follow declaration order, so inserting or moving one shifts those after it.
class FloatParamC : public ParamC {
public:
    FloatParamC();
    FloatParamC(ParamGroupC* parent, const char* name, float value, int32_t id, int32_t style,
                bool animatable, float minimum, float maximum, float increment);
    explicit FloatParamC(EditableBlockC* liveObject);

    FloatParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_FLOAT; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    virtual void set_range(float minimum, float maximum);                 // slot 37
    virtual float get_min();                                              // slot 38
    virtual float get_max();                                              // slot 39
    virtual int32_t set_value(int32_t time, float value);                 // slot 40
    virtual void get_value(int32_t time, float* out);                     // slot 41

    float value_at(int32_t time) { float v = 0; get_value(time, &v); return v; }
    // As stored (see ParamC::set_stored_header).
    void set_stored_values(float value, float increment, float minimum, float maximum)
    {
        // Assigns directly: no clamping, no change to PF_CLAMPED, no key and no notification.
        m_fValue = value;
        m_fIncrement = increment;
        m_fMin = minimum;
        m_fMax = maximum;
    }

private:
    float m_fValue = 0.0f;
    // Equal limits mean no range: with both at 0 set_range clears PF_CLAMPED.
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fIncrement = 0.01f;
};
