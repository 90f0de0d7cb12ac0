// A parameter's key track: keys ordered by time, evaluated numerically
// (eased Hermite with Kochanek-Bartels tangents, linear, hold) or as a file
// track. Evaluation is pure and allocation-free (a linear scan from the first
// key, no virtual call); tangents are computed when keys change, never while
// evaluating. The track owns its keys unless it is an undo copy.
// Single-threaded: the thread that loads a document also evaluates it.
//
// Edge rules: no key -> zeros (no file, file time 0); one key -> its values;
// before the first / after the last key the start / end behaviour decides:
// OOR_CONSTANT (and any code but 2, 3) holds the end key, OOR_REPEAT and
// OOR_LOOP wrap the time into [first, last) (remainder with the dividend's
// sign), so a repeating track at first + k*span gives the first key and one
// before the range at first - k*span gives the last key.
//
// Decisions where the document format leaves a case open:
// - First and last key at one time (span 0) under repeat or loop: nothing to
//   wrap into, so the track behaves as constant (first key before, last key
//   from that time on). A smooth rule whose neighbours span no time (half
//   interval 0) gives zero tangents instead of dividing by zero.
// - Load rejects, with CHUNK_ERR_FORMAT and a message in the reader's error
//   list, a header whose channel count is above TRACK_MAX_CHANNELS, a header
//   whose channel count is not that of its key type (types 1 to 5), a value
//   key whose stored channel count differs from the track's ("Load Track: key
//   has 7 channels, track has 2."), and keys of the wrong kind (file keys in a
//   numeric track, value keys in a file track). Nothing is trimmed.
// - remove_key with no undo recorder attached releases the key itself: the
//   caller gets nothing back, so nobody else could.
// - restore also takes over the channel count, so shared keys and the count
//   always agree.
// - Keys sort stably: keys of one time keep the order they were read in.
// - A track read in several pieces (its parameter's chunk repeated) is
//   checked, sorted and given its tangents once, when the outermost load
//   around the pieces ends (foundation/load_scope.h); a bad key list then
//   fails that load with the message above.
// Keys of another kind or with fewer channels than the track (only possible
// by changing the key type of a track that holds keys) evaluate as zeros.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/editable_block.h"

class AnimKeyC;
class FileHandleC;
class ValueKeyC;
struct ColorC;
class Vec2C;

constexpr int32_t TK_NONE = 0;
constexpr int32_t TK_INTEGER = 1;
constexpr int32_t TK_FLOAT = 2;
constexpr int32_t TK_VECTOR2 = 3;
constexpr int32_t TK_VECTOR3 = 4;
constexpr int32_t TK_COLOR = 5;
constexpr int32_t TK_FILE = 6;

constexpr int32_t OOR_CONSTANT = 1;
constexpr int32_t OOR_REPEAT = 2;
constexpr int32_t OOR_LOOP = 3;

// The typed reads evaluate into a buffer of this many floats.
constexpr int32_t TRACK_MAX_CHANNELS = 4;

// Float to integer toward zero; NaN gives 0 and values beyond the i32 range
// saturate, so no stored number makes the conversion undefined.
inline int32_t truncate_to_int(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

class AnimTrackC : public EditableBlockC {
public:
    explicit AnimTrackC(int32_t keyType = TK_NONE);
    explicit AnimTrackC(EditableBlockC* liveObject);
    ~AnimTrackC() override;                                                // slot 4

    AnimTrackC* create() override;                                         // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    virtual int32_t get_key_count();                                       // slot 16
    virtual AnimKeyC* get_key(int32_t index);                              // slot 17
    virtual void remove_key(int32_t index);                                // slot 18
    virtual AnimKeyC* find_key(int32_t time);                              // slot 19
    virtual AnimKeyC* add_key(int32_t time);                               // slot 20
    virtual void set_start_behaviour(int32_t b);                           // slot 21
    virtual void set_end_behaviour(int32_t b);                             // slot 22
    virtual int32_t get_start_behaviour();                                 // slot 23
    virtual int32_t get_end_behaviour();                                   // slot 24
    virtual void sort_keys();                                              // slot 25
    virtual void update_tangents();                                        // slot 26
    virtual void get_file(FileHandleC** handle, int32_t* fileTime, int32_t time); // slot 27
    virtual void get_color(ColorC* out, int32_t time);                     // slot 28
    virtual void get_vector3(float* out3, int32_t time);                   // slot 29
    virtual void get_vector2(Vec2C* out, int32_t time);                    // slot 30
    virtual void get_float(float* out, int32_t time);                      // slot 31
    virtual void get_int(int32_t* out, int32_t time);                      // slot 32
    virtual void get_values(float* out, int32_t time);                     // slot 33
    virtual int32_t get_first_time();                                      // slot 34
    virtual int32_t get_last_time();                                       // slot 35
    virtual int32_t get_key_type();                                        // slot 36
    virtual void set_key_type(int32_t type);                               // slot 37
    virtual int32_t get_channel_count();                                   // slot 38

    // Non-virtual paths for evaluation and for the parameters.
    int32_t key_count() const { return int32_t(m_rKeys.size()); }
    // Numeric evaluation of `m_iChannels` floats into out.
    void evaluate(float* out, int32_t time) const;
    // File evaluation: the file and file time in effect at time.
    void evaluate_file(FileHandleC** handle, int32_t* fileTime, int32_t time) const;
    // Step semantics without out-of-range behaviours: the first key at or
    // before its time, the last key at or after its time, else the key with
    // the greatest time not after time. Null without keys.
    AnimKeyC* key_in_effect(int32_t time) const;
    // ease(u, a, b): a is the ease-out of the segment's first key, b the
    // ease-in of its second.
    static float ease(float u, float a, float b);

    // The stored form set piece by piece, exactly as `load` sets it, for
    // tools that write documents through the track: the header's four
    // fields (refused as `load` refuses them, CHUNK_ERR_FORMAT with the
    // reason in error), keys appended as stored (the track owns them), and
    // the finish `load` makes once its level is read (keys checked against
    // the header, sorted, tangents updated).
    int32_t set_stored_header(int32_t channels, int32_t keyType, int32_t start, int32_t end, std::string* error);
    void append_stored_key(AnimKeyC* key) { m_rKeys.push_back(key); }
    int32_t finish_stored_keys(std::string* error);

private:
    // Where time falls: a key index to take as is (first or last), or -1
    // with the (possibly wrapped) time to interpolate at.
    int32_t locate(int32_t time, int32_t* wrapped) const;
    const ValueKeyC* value_key(int32_t index) const;
    void start_rule(ValueKeyC* a, ValueKeyC* b) const;
    void end_rule(ValueKeyC* a, ValueKeyC* b) const;
    void smooth_rule(ValueKeyC* p, ValueKeyC* c, ValueKeyC* q) const;
    void release_keys();
    // The reason goes to error when given.
    bool check_keys(std::string* error) const;
    int32_t load_piece(ChunkReaderC* reader);
    static int32_t finish_load(void* track, ChunkReaderC* reader, bool report);

    std::vector<AnimKeyC*> m_rKeys;
    int32_t m_iStartBehaviour = OOR_CONSTANT;
    int32_t m_iEndBehaviour = OOR_CONSTANT;
    int32_t m_iChannels = 0;
    int32_t m_iKeyType = TK_NONE;
};
