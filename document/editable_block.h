// Base of every document object: create a sibling without knowing the class,
// copy deeply (duplicate) or shallowly (undo copy), and report changes to an
// undo recorder. Ownership rule: an object releases its children only when it
// is live (`get_live_object` is null); undo copies share and release nothing.
// The player never attaches a recorder. Slot order is binding for plug-ins.
#pragma once

#include <cstdint>

#include "foundation/shared_block.h"

class ChunkReaderC;
class ChunkWriterC;
class EditableBlockC;

constexpr int32_t UNDO_REMOVED = 1;
constexpr int32_t UNDO_ADDED = 2;

// Undo recorder interface; slots 3 and 4 are the only ones the model calls.
class RevisionC {
public:
    virtual ~RevisionC() = default;                                        // slot 0
    virtual void begin_step(const char* name) = 0;                          // slot 1
    virtual void end_step() = 0;                                            // slot 2
    virtual void add_restore_data(EditableBlockC* undoCopy) = 0;            // slot 3
    virtual void add_discardable_data(EditableBlockC* block, int32_t kind) = 0; // slot 4
};

class EditableBlockC : public SharedBlockC {
public:
    EditableBlockC() = default;
    explicit EditableBlockC(EditableBlockC* liveObject) : m_pLiveObject(liveObject) {}

    EditableBlockC* create() override = 0;                                 // slot 0
    ~EditableBlockC() override = default;                                  // slot 4
    virtual EditableBlockC* create_for_undo(EditableBlockC* liveObject) = 0; // slot 5
    virtual void copy(EditableBlockC* other) = 0;                          // slot 6
    virtual void restore(EditableBlockC* other) = 0;                       // slot 7
    virtual EditableBlockC* duplicate();                                   // slot 8
    virtual EditableBlockC* make_undo_copy();                              // slot 9
    virtual EditableBlockC* get_live_object();                             // slot 10
    virtual RevisionC* begin_editing(RevisionC* undo);                     // slot 11
    virtual void set_undo(RevisionC* undo);                                // slot 12
    virtual RevisionC* get_undo();                                         // slot 13
    virtual int32_t save(ChunkWriterC* writer) = 0;                        // slot 14
    virtual int32_t load(ChunkReaderC* reader) = 0;                        // slot 15

    bool is_undo_copy() const { return m_pLiveObject != nullptr; }

protected:
    EditableBlockC* m_pLiveObject = nullptr;
    RevisionC* m_pUndo = nullptr;
};
