// Keys of key tracks and of active spans. `AnimKeyC` is the base (time and a
// flag byte); `ValueKeyC` holds channel values with their tangents and the
// ease / tension / continuity / bias of its segments; `FileRefKeyC` refers to
// an imported file with a time offset and scale. Slot order is binding.
//
// `copy` and `restore` are one operation per class. A key owns only its own
// value array; the file handle of a `FileRefKeyC` is not owned. Each key
// carries a kind tag fixed at construction so that tracks and parameters can
// tell value keys from file keys without a virtual call or RTTI
// (`as_value_key`, `as_file_key`): a key of the wrong kind is never read as
// the other. Single-threaded, like the tracks that own them.
//
// Loading a `ValueKeyC` requires the stored channel count to equal the key's
// own (the track allocates keys for its count): a record that disagrees fails
// with CHUNK_ERR_FORMAT and the message "Load Track: key has N channels,
// track has M." instead of reading past the key's array.
#pragma once

#include <cstdint>

#include "animation/animation_ids.h"
#include "document/editable_block.h"

class FileHandleC;

constexpr int32_t KF_TRANSIENT = 0x01; // never saved
constexpr int32_t KF_LINEAR = 0x02;
constexpr int32_t KF_SMOOTH = 0x04;
constexpr int32_t KF_HOLD = 0x08;
constexpr int32_t KF_FILE = 0x10;

// Kind tags: what a key object is, fixed by its constructor.
constexpr uint8_t KEY_KIND_BASE = 0;
constexpr uint8_t KEY_KIND_VALUE = 1;
constexpr uint8_t KEY_KIND_FILE = 2;

class AnimKeyC : public EditableBlockC {
public:
    AnimKeyC() = default;
    explicit AnimKeyC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

    AnimKeyC* create() override;                                          // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override; // slot 5
    void copy(EditableBlockC* other) override;                            // slot 6
    void restore(EditableBlockC* other) override;                         // slot 7
    int32_t save(ChunkWriterC* writer) override;                          // slot 14
    int32_t load(ChunkReaderC* reader) override;                          // slot 15
    virtual int32_t get_time();                                           // slot 16
    virtual void set_time(int32_t time);                                  // slot 17
    virtual void set_flags(int32_t flags);                                // slot 18
    virtual void add_flags(int32_t flags);                                // slot 19
    virtual void del_flags(int32_t flags);                                // slot 20
    virtual void toggle_flags(int32_t flags);                             // slot 21
    virtual int32_t get_flags();                                          // slot 22

    // Non-virtual fast paths for evaluation.
    int32_t time() const { return m_iTime; }
    int32_t flags() const { return m_iFlags; }
    uint8_t kind() const { return m_ui8Kind; }

protected:
    AnimKeyC(uint8_t kind, EditableBlockC* liveObject) : EditableBlockC(liveObject), m_ui8Kind(kind) {}
    // The base part of copy / restore: time and flags.
    void copy_base(const AnimKeyC& other);

    int32_t m_iFlags = 0;
    int32_t m_iTime = 0;

private:
    uint8_t m_ui8Kind = KEY_KIND_BASE;
};

class ValueKeyC : public AnimKeyC {
public:
    explicit ValueKeyC(int32_t channels = 0);
    ValueKeyC(EditableBlockC* liveObject, int32_t channels);
    ~ValueKeyC() override;

    ValueKeyC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    virtual float get_ease_in();                       // slot 23
    virtual float get_ease_out();                      // slot 24
    virtual float get_tension();                       // slot 25
    virtual float get_continuity();                    // slot 26
    virtual float get_bias();                          // slot 27
    virtual void set_ease_in(float v);                 // slot 28
    virtual void set_ease_out(float v);                // slot 29
    virtual void set_tension(float v);                 // slot 30
    virtual void set_continuity(float v);              // slot 31
    virtual void set_bias(float v);                    // slot 32
    virtual void get_value(float* out);                // slot 33
    virtual void set_value(const float* in);           // slot 34
    virtual void get_in_tangent(float* out);           // slot 35
    virtual void set_in_tangent(const float* in);      // slot 36
    virtual void get_out_tangent(float* out);          // slot 37
    virtual void set_out_tangent(const float* in);     // slot 38

    int32_t channels() const { return m_iChannels; }
    const float* values() const { return m_pValues; }
    const float* in_tangents() const { return m_pValues + m_iChannels; }
    const float* out_tangents() const { return m_pValues + 2 * m_iChannels; }
    float* values() { return m_pValues; }
    float* in_tangents() { return m_pValues + m_iChannels; }
    float* out_tangents() { return m_pValues + 2 * m_iChannels; }
    float ease_in() const { return m_fEaseIn; }
    float ease_out() const { return m_fEaseOut; }
    float tension() const { return m_fTension; }
    float continuity() const { return m_fContinuity; }
    float bias() const { return m_fBias; }

private:
    // Replaces the array with a zeroed one for `channels` channels.
    void allocate(int32_t channels);

    float* m_pValues = nullptr; // values, in-tangents, out-tangents
    int32_t m_iChannels = 0;
    float m_fEaseIn = 0.0f;
    float m_fEaseOut = 0.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
};

class FileRefKeyC : public AnimKeyC {
public:
    FileRefKeyC();
    explicit FileRefKeyC(EditableBlockC* liveObject);

    FileRefKeyC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    virtual void set_file(FileHandleC* handle);        // slot 23
    virtual FileHandleC* get_file();                   // slot 24
    virtual void set_time_scale(float scale);          // slot 25
    virtual float get_time_scale();                    // slot 26
    virtual void set_time_offset(int32_t offset);      // slot 27
    virtual int32_t get_time_offset();                 // slot 28

    FileHandleC* file() const { return m_pHandle; }
    float time_scale() const { return m_fTimeScale; }
    int32_t time_offset() const { return m_iTimeOffset; }

private:
    int32_t m_iTimeOffset = 0;
    float m_fTimeScale = 1.0f;
    FileHandleC* m_pHandle = nullptr;
};

// The key as a value key, or null when it is not one.
inline ValueKeyC* as_value_key(AnimKeyC* key)
{
    return key && key->kind() == KEY_KIND_VALUE ? static_cast<ValueKeyC*>(key) : nullptr;
}

// The key as a file key, or null when it is not one.
inline FileRefKeyC* as_file_key(AnimKeyC* key)
{
    return key && key->kind() == KEY_KIND_FILE ? static_cast<FileRefKeyC*>(key) : nullptr;
}
