// The base of the typed, animatable parameters that effects expose through
// their groups (integer with value labels, float, 2D vector, colour and file
// reference, one header each; animation/param.h has them all).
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
