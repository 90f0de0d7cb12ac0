// One entry of the document's file list: an imported file (its importable) or
// a folder. Effects and parameters refer to files only through handles. The
// handle does not release its importable; the file list does.
#pragma once

#include <cstdint>
#include <string>

#include "document/editable_block.h"

class ImportableC;

constexpr uint32_t FILEHANDLE_FOLDER = 0x1;

class FileHandleC : public EditableBlockC {
public:
    FileHandleC() = default;
    explicit FileHandleC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

    FileHandleC* create() override;                                  // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override; // slot 5
    void copy(EditableBlockC* other) override;                       // slot 6
    void restore(EditableBlockC* other) override;                    // slot 7
    int32_t save(ChunkWriterC* writer) override;                     // slot 14
    int32_t load(ChunkReaderC* reader) override;                     // slot 15
    virtual ImportableC* get_importable();                           // slot 16
    virtual void set_importable(ImportableC* importable);            // slot 17
    virtual int32_t get_id();                                        // slot 18
    virtual void set_id(int32_t id);                                 // slot 19
    virtual void add_reference();                                    // slot 20
    virtual void clear_references();                                 // slot 21
    virtual int32_t get_reference_count();                           // slot 22
    virtual FileHandleC* get_parent_folder();                        // slot 23
    virtual void set_parent_folder(FileHandleC* folder);             // slot 24
    virtual int32_t get_parent_id();                                 // slot 25
    virtual void set_parent_id(int32_t id);                          // slot 26
    virtual const char* get_folder_name();                           // slot 27
    virtual void set_folder_name(const char* name);                  // slot 28
    virtual void set_flags(uint32_t flags);                          // slot 29
    virtual void add_flags(uint32_t flags);                          // slot 30
    virtual void del_flags(uint32_t flags);                          // slot 31
    virtual void toggle_flags(uint32_t flags);                       // slot 32
    virtual uint32_t get_flags();                                    // slot 33

private:
    int32_t m_i32RefCount = 0;
    ImportableC* m_pImportable = nullptr;
    int32_t m_i32Id = -1;
    FileHandleC* m_pParentFolder = nullptr;
    int32_t m_i32ParentId = -1;
    uint32_t m_ui32Flags = 0;
    std::string m_sFolderName;
};
