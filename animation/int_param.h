// Integer parameter with value labels kept in ascending order of value.
// Labels read from a document are put in order once, when the outermost load
// around them ends; `set_label` finds its place by binary search. See
// param_base.h for ownership, clamping and threading.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "animation/param_base.h"

class IntParamC : public ParamC {
public:
    IntParamC();
    IntParamC(ParamGroupC* parent, const char* name, int32_t value, int32_t id, int32_t style,
              bool animatable, int32_t minimum, int32_t maximum, int32_t increment);
    explicit IntParamC(EditableBlockC* liveObject);
    ~IntParamC() override;

    IntParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_INTEGER; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    virtual void set_range(int32_t minimum, int32_t maximum);             // slot 37
    virtual int32_t get_min();                                            // slot 38
    virtual int32_t get_max();                                            // slot 39
    virtual void clear_labels();                                          // slot 40
    virtual void set_label(int32_t value, const std::string& text);       // slot 41
    virtual void set_label(int32_t value, const char* text);              // slot 42
    virtual int32_t get_label_count();                                    // slot 43
    virtual const char* get_label_text(int32_t index);                    // slot 44
    virtual int32_t get_label_value(int32_t index);                       // slot 45
    virtual void remove_label(int32_t value);                             // slot 46
    virtual int32_t set_value(int32_t time, int32_t value);               // slot 47
    virtual void get_value(int32_t time, int32_t* out);                   // slot 48

    int32_t value_at(int32_t time) { int32_t v = 0; get_value(time, &v); return v; }
    // As stored (see ParamC::set_stored_header).
    void set_stored_values(int32_t value, int32_t increment, int32_t minimum, int32_t maximum)
    {
        m_iValue = value;
        m_iIncrement = increment;
        m_iMin = minimum;
        m_iMax = maximum;
    }

private:
    int32_t m_iValue = 0;
    int32_t m_iIncrement = 1;
    int32_t m_iMin = 0;
    int32_t m_iMax = 0;
    std::vector<std::pair<int32_t, std::string>> m_rLabels;
    // Labels read from a document are appended and put in order once, when
    // the outermost load around them ends (foundation/load_scope.h).
    static int32_t finish_load(void* param, ChunkReaderC* reader, bool report);
};
