/*
 * Builds deep and undo copies from the virtual create, copy and restore operations, and attaches
 * the recorder that receives the undo copies.
 */
#include "document/editable_block.h"

EditableBlockC* EditableBlockC::duplicate()
{
    EditableBlockC* n = create();
    if (n)
        n->copy(this);
    return n;
}

EditableBlockC* EditableBlockC::make_undo_copy()
{
    EditableBlockC* n = create_for_undo(this);
    if (n)
        n->restore(this);
    return n;
}

EditableBlockC* EditableBlockC::get_live_object() { return m_pLiveObject; }

// Returns the replaced recorder so the caller can reattach it through set_undo; null detaches
// without copying.
RevisionC* EditableBlockC::begin_editing(RevisionC* undo)
{
    // The recorder is stored before the copy is made, on purpose.
    RevisionC* previous = m_pUndo;
    m_pUndo = undo;
    if (undo)
        undo->add_restore_data(make_undo_copy());
    return previous;
}

void EditableBlockC::set_undo(RevisionC* undo) { m_pUndo = undo; }
RevisionC* EditableBlockC::get_undo() { return m_pUndo; }
