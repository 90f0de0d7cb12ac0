// Typed, animatable parameters that effects expose through their groups:
// integer (with value labels), float, 2D vector, colour and file reference.
// With PF_ANIMATED set and at least one key, values come from the key track;
// otherwise the stored value rules. Every set operation notifies the parent
// group (update_notify(id, time)). Reading a value allocates nothing. Slot
// order is binding.
//
// Ownership: a parameter owns its key track unless it is an undo copy, which
// has none of its own and shares the live parameter's after `restore`. The
// parent group and file handles are not owned. Single-threaded. `copy` (and
// so `duplicate`) duplicates the track, file keys included; a file
// parameter's `restore` leaves its own track as it is.
//
// Integer labels read from a document are put in order once, when the
// outermost load around them ends, so a long label list loads in linear
// time; `set_label` finds its place by binary search.
//
// Clamping: set values are clamped to the range when PF_CLAMPED is set
// (floats and vectors in the "not >= minimum" form, so NaN becomes the
// minimum); colours are always clamped to 0..1, NaN to 0. Values from the
// track are clamped the same way; a stored static value is returned as is.
// Keys are written through a buffer of TRACK_MAX_CHANNELS floats, so a track
// loaded with another key type than the parameter's never reads or writes
// past a key's channels; keys of the wrong kind are left alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/editable_block.h"
#include "foundation/types.h"

class AnimTrackC;
class FileHandleC;
class FrameTimeC;
class ParamGroupC;

constexpr int32_t PT_INTEGER = 1;
constexpr int32_t PT_FLOAT = 2;
constexpr int32_t PT_VECTOR2 = 3;
constexpr int32_t PT_COLOR = 5;
constexpr int32_t PT_FILE = 7;

constexpr uint32_t PF_DEFAULT = 0x0080;    // set on every parameter
constexpr uint32_t PF_ANIMATED = 0x0100;
constexpr uint32_t PF_ANIMATABLE = 0x0200;
constexpr uint32_t PF_CLAMPED = 0x0400;
constexpr uint32_t PF_FILE = 0x0800;       // set on every file parameter

class ParamC : public EditableBlockC {
public:
    ParamC(); // default construction: id 0, style 0, flags 0x80, extra 60
    ParamC(ParamGroupC* parent, const char* name, int32_t id, int32_t style, bool animatable);
    explicit ParamC(EditableBlockC* liveObject);
    ~ParamC() override;                                                   // slot 4: releases the track

    ParamC* create() override = 0;                                        // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override = 0; // slot 5
    int32_t save(ChunkWriterC* writer) override = 0;                      // slot 14
    int32_t load(ChunkReaderC* reader) override = 0;                      // slot 15
    virtual void set_flags(uint32_t flags);                               // slot 16
    virtual void add_flags(uint32_t flags);                               // slot 17
    virtual void del_flags(uint32_t flags);                               // slot 18
    virtual void toggle_flags(uint32_t flags);                            // slot 19
    virtual uint32_t get_flags();                                         // slot 20
    virtual void set_extra(int32_t extra);                                // slot 21
    virtual int32_t get_extra();                                          // slot 22
    virtual int32_t get_type() = 0;                                       // slot 23
    virtual void set_name(const char* name);                              // slot 24
    virtual const char* get_name();                                       // slot 25
    virtual void set_track(AnimTrackC* track);                            // slot 26
    virtual AnimTrackC* get_track();                                      // slot 27
    virtual void set_increment(float increment) = 0;                      // slot 28
    virtual float get_increment() = 0;                                    // slot 29
    virtual bool get_range(float* minimum, float* maximum) = 0;           // slot 30
    virtual void set_id(int32_t id);                                      // slot 31
    virtual int32_t get_id();                                             // slot 32
    virtual void set_style(int32_t style);                                // slot 33
    virtual int32_t get_style();                                          // slot 34
    virtual void set_parent(ParamGroupC* parent);                         // slot 35
    virtual ParamGroupC* get_parent();                                    // slot 36

    bool is_animated() const;  // PF_ANIMATED set and the track holds a key

    // The stored form set field by field exactly as `load` sets it, for tools
    // that write documents through the objects: no clamping, no PF_CLAMPED
    // upkeep, no notification. Not slots.
    void set_stored_header(uint32_t flags, int32_t extra)
    {
        m_ui32Flags = flags;
        m_iExtra = extra;
    }

protected:
    // Common parts of copy / restore (id, style, flags, extra, parent, name).
    void copy_common(const ParamC& other);
    // The parent's update_notify(id, time), 0 without parent.
    uint32_t notify(int32_t time);
    // copy: the track takes the other's keys with its own copy; restore:
    // this object shares the other's track.
    void copy_track(const ParamC& other);
    void share_track(const ParamC& other);
    // The 0x1000 chunk: flags and extra value, then (withTrack) the track.
    int32_t save_header(ChunkWriterC* writer, bool withTrack);
    int32_t load_header(ChunkReaderC* reader, bool withTrack);
    // Writes channel values into the key at time (added when missing), with
    // this parameter's recorder attached to track and key around the change.
    void write_key(int32_t time, const float* values);

    int32_t m_iId = 0;
    int32_t m_iStyle = 0;
    uint32_t m_ui32Flags = PF_DEFAULT;
    int32_t m_iExtra = 60;
    AnimTrackC* m_pTrack = nullptr;
    std::string m_sName;
    ParamGroupC* m_pParent = nullptr;
};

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
        m_fValue = value;
        m_fIncrement = increment;
        m_fMin = minimum;
        m_fMax = maximum;
    }

private:
    float m_fValue = 0.0f;
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fIncrement = 0.01f;
};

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
    virtual void set_range(const Vec2C& minimum, const Vec2C& maximum);   // slot 37
    virtual Vec2C get_min();                                              // slot 38
    virtual Vec2C get_max();                                              // slot 39
    virtual int32_t set_value(int32_t time, const Vec2C& value);          // slot 40
    virtual void get_value(int32_t time, Vec2C* out);                     // slot 41

    Vec2C value_at(int32_t time) { Vec2C v; get_value(time, &v); return v; }
    // As stored (see ParamC::set_stored_header).
    void set_stored_values(const Vec2C& value, float increment, const Vec2C& minimum, const Vec2C& maximum)
    {
        m_rValue = value;
        m_fIncrement = increment;
        m_rMin = minimum;
        m_rMax = maximum;
    }

private:
    Vec2C m_rValue;
    Vec2C m_rMin;
    Vec2C m_rMax;
    float m_fIncrement = 0.01f;
};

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

    ColorC value_at(int32_t time) { ColorC v; get_value(time, &v); return v; }
    // As stored, unclamped (see ParamC::set_stored_header).
    void set_stored_value(const ColorC& value) { m_rValue = value; }

private:
    ColorC m_rValue{0.0f, 0.0f, 0.0f, 1.0f};
};

// A file reference with a time offset and scale. The stored time chunk
// goes with the file, and without one whenever the offset is not 0 or the
// scale not 1; loading reads it with or without a file (older documents
// lack it).
class FileParamC : public ParamC {
public:
    FileParamC();
    FileParamC(ParamGroupC* parent, const char* name, const FamilyIdentC& superClassFilter,
               const ClassIdentC& classFilter, int32_t id, int32_t style, bool animatable);
    explicit FileParamC(EditableBlockC* liveObject);

    FileParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_FILE; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    virtual int32_t set_file(int32_t time, FileHandleC* handle);                     // slot 37
    virtual void get_file(int32_t time, FileHandleC** handle, int32_t* fileTime);    // slot 38
    virtual FileHandleC* get_file_handle(int32_t time);                              // slot 39
    virtual FamilyIdentC get_super_class_filter();                                   // slot 40
    virtual ClassIdentC get_class_filter();                                          // slot 41
    virtual void set_super_class_filter(FamilyIdentC filter);                        // slot 42
    virtual void set_class_filter(ClassIdentC filter);                               // slot 43
    virtual int32_t set_time_offset(int32_t time, int32_t offset);                   // slot 44
    virtual int32_t set_time_scale(int32_t time, float scale);                       // slot 45
    virtual int32_t get_time_offset(int32_t time);                                   // slot 46
    virtual float get_time_scale(int32_t time);                                      // slot 47
    virtual int32_t get_file_duration(int32_t time, FrameTimeC* frameTime);          // slot 48
    virtual float get_file_start(int32_t time, FrameTimeC* frameTime);               // slot 49
    virtual float get_file_end(int32_t time, FrameTimeC* frameTime);                 // slot 50
    virtual int32_t file_changed(FileHandleC* handle);                               // slot 51
    virtual void add_file_references();                                              // slot 52

    // As stored (see ParamC::set_stored_header): any handle, whatever the
    // filters say, as the loader takes any.
    void set_stored_file(FileHandleC* handle, const FamilyIdentC& superClassFilter, const ClassIdentC& classFilter)
    {
        m_pHandle = handle;
        m_rSuperClassFilter = superClassFilter;
        m_rClassFilter = classFilter;
    }
    void set_stored_time(int32_t offset, float scale)
    {
        m_iTimeOffset = offset;
        m_fTimeScale = scale;
    }

private:
    void copy_fields(const FileParamC& from);
    // Offset or scale other than 0 and 1: stored even without a file.
    bool has_own_time() const;

    FileHandleC* m_pHandle = nullptr;
    FamilyIdentC m_rSuperClassFilter;
    ClassIdentC m_rClassFilter;
    int32_t m_iTimeOffset = 0;
    float m_fTimeScale = 1.0f;
};
