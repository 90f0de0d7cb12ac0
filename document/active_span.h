// When a layer or an effect is visible: a start offset plus toggle keys taken
// in pairs (on at the first key of a pair, off at the second). A trailing key
// without a partner opens nothing; fewer than two keys are never visible.
// Key times are relative to the start. A live span owns its keys; an undo
// copy shares them. Keys that `del_key` takes out while no undo recorder is
// attached are released by the span at once (with a recorder, the recorder
// owns them), so removal never leaks. A span read in several pieces (its
// layer's or effect's chunk repeated) sorts its keys once, when the
// outermost load around the pieces ends (foundation/load_scope.h).
#pragma once

#include <cstdint>
#include <vector>

#include "document/document_ids.h"
#include "document/editable_block.h"

class AnimKeyC;

// Tick arithmetic wraps like the 32-bit machine the documents were made on:
// start values from a document may sit anywhere in the i32 range.
inline int32_t tick_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

class ActiveSpanC : public EditableBlockC {
public:
    ActiveSpanC() = default;
    explicit ActiveSpanC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}
    ~ActiveSpanC() override;                                               // slot 4

    ActiveSpanC* create() override;                                        // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    virtual int32_t get_start();                                           // slot 16
    virtual void set_start(int32_t start);                                 // slot 17
    virtual int32_t get_key_count();                                       // slot 18
    // Null outside the range.
    virtual AnimKeyC* get_key(int32_t index);                              // slot 19
    virtual void del_key(int32_t index);                                   // slot 20
    // Absolute time: key time + start; 0 outside the range.
    virtual int32_t get_key_time(int32_t index);                           // slot 21
    virtual void set_key_time(int32_t index, int32_t time);                // slot 22
    virtual AnimKeyC* find_key(int32_t time);                              // slot 23
    virtual AnimKeyC* add_key(int32_t time);                               // slot 24
    virtual void sort_keys();                                              // slot 25
    // True when time - start lies in [key 2i, key 2i+1) for some pair.
    virtual bool is_visible(int32_t time);                                 // slot 26

    // A key as stored (time relative to the start, flags as given), appended
    // as `load` appends it; the span owns it. `sort_keys` afterwards, as the
    // load's end does. For tools that write documents through the span.
    void append_stored_key(AnimKeyC* key) { m_rKeys.push_back(key); }

private:
    void release_keys();
    int32_t load_piece(ChunkReaderC* reader);
    static int32_t finish_load(void* span, ChunkReaderC* reader, bool report);

    int32_t m_i32Start = 0;
    std::vector<AnimKeyC*> m_rKeys;
};
