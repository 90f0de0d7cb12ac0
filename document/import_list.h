// The document's file list: one handle per imported file plus folder handles,
// in the order the file chunks were read or the files added. A live list owns
// the handles it added and, through them, the importables; an undo copy
// shares them. `copy` (and so `duplicate`) makes a view of the other list's
// files: the handles are shared, not owned, so only one list ever releases
// them; handles the list owned before and no longer lists are released.
// `restore` between a live list and its undo copy carries the ownership
// along; between two other lists it is a `copy`.
// `save` and `load` are empty: the document's top level writes and reads the
// file chunks. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "document/editable_block.h"

class FileHandleC;
class ImportableC;

// What an editor's import context must offer the list's editor operations:
// it is told about the importable that replaces an older one.
class ImportContextC {
public:
    virtual ~ImportContextC() = default;
    virtual void importable_replaced(ImportableC* oldImportable, ImportableC* newImportable) = 0;
};

class ImportListC : public EditableBlockC {
public:
    ImportListC() = default;
    explicit ImportListC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}
    ~ImportListC() override;                                                   // slot 4

    ImportListC* create() override;                                           // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;      // slot 5
    void copy(EditableBlockC* other) override;                                // slot 6
    void restore(EditableBlockC* other) override;                             // slot 7
    int32_t save(ChunkWriterC* writer) override;                              // slot 14
    int32_t load(ChunkReaderC* reader) override;                              // slot 15
    virtual FileHandleC* add_file(ImportableC* importable, FileHandleC* parent); // slot 16
    virtual FileHandleC* add_folder(const char* name, FileHandleC* parent);   // slot 17
    virtual int32_t get_file_count();                                         // slot 18
    virtual void replace_file(int32_t index, ImportContextC* context);        // slot 19
    virtual void reload_file(int32_t index, const char* path, ImportContextC* context); // slot 20
    // Compares the last path components (name and extension) without regard
    // to case; a path ending in a separator finds nothing.
    virtual FileHandleC* find_file_by_name(const char* path);                 // slot 21
    virtual FileHandleC* get_file(int32_t index);                             // slot 22
    virtual FileHandleC* find_file_by_importable(ImportableC* importable);    // slot 23
    virtual void delete_file_handle(FileHandleC* handle);                     // slot 24
    // Without a recorder the handle leaves the list unreleased: the caller
    // then owns the handle and its importable.
    virtual void delete_file(int32_t index);                                  // slot 25
    virtual bool prompt_file_properties(int32_t index, uint32_t a, uint32_t b, uint32_t c); // slot 26

    // Last component of a path: what follows the last '/', '\\' or ':'.
    static const char* last_path_component(const char* path);

private:
    void exchange_importable(int32_t index, ImportableC* replacement, ImportContextC* context);

    // Sets the list to other's handles; owned are those this list owned
    // before, the others it releases.
    void take_handles(const ImportListC& other);

    std::vector<FileHandleC*> m_rHandles;
    // Per handle: this list releases it (and its importable).
    std::vector<bool> m_rOwned;
};
