// File handles: one entry of the file list. The handle never releases its
// importable (the list does); `save` and `load` are empty because the
// document's top level writes and reads the handle's data.
#include "document/file_handle.h"

FileHandleC* FileHandleC::create() { return new FileHandleC(); }

EditableBlockC* FileHandleC::create_for_undo(EditableBlockC* liveObject) { return new FileHandleC(liveObject); }

void FileHandleC::copy(EditableBlockC* other)
{
    // Id and parent id belong to one load or save and are not carried over.
    auto* o = static_cast<FileHandleC*>(other);
    if (!o || o == this)
        return;
    m_i32RefCount = o->m_i32RefCount;
    m_pImportable = o->m_pImportable;
    m_pParentFolder = o->m_pParentFolder;
    m_ui32Flags = o->m_ui32Flags;
    m_sFolderName = o->m_sFolderName;
}

void FileHandleC::restore(EditableBlockC* other) { FileHandleC::copy(other); }

int32_t FileHandleC::save(ChunkWriterC*) { return 0; }
int32_t FileHandleC::load(ChunkReaderC*) { return 0; }

ImportableC* FileHandleC::get_importable() { return m_pImportable; }
void FileHandleC::set_importable(ImportableC* importable) { m_pImportable = importable; }
int32_t FileHandleC::get_id() { return m_i32Id; }
void FileHandleC::set_id(int32_t id) { m_i32Id = id; }
void FileHandleC::add_reference() { ++m_i32RefCount; }
void FileHandleC::clear_references() { m_i32RefCount = 0; }
int32_t FileHandleC::get_reference_count() { return m_i32RefCount; }
FileHandleC* FileHandleC::get_parent_folder() { return m_pParentFolder; }
void FileHandleC::set_parent_folder(FileHandleC* folder) { m_pParentFolder = folder; }
int32_t FileHandleC::get_parent_id() { return m_i32ParentId; }
void FileHandleC::set_parent_id(int32_t id) { m_i32ParentId = id; }
const char* FileHandleC::get_folder_name() { return m_sFolderName.c_str(); }
void FileHandleC::set_folder_name(const char* name) { m_sFolderName = name ? name : ""; }
void FileHandleC::set_flags(uint32_t flags) { m_ui32Flags = flags; }
void FileHandleC::add_flags(uint32_t flags) { m_ui32Flags |= flags; }
void FileHandleC::del_flags(uint32_t flags) { m_ui32Flags &= ~flags; }
void FileHandleC::toggle_flags(uint32_t flags) { m_ui32Flags ^= flags; }
uint32_t FileHandleC::get_flags() { return m_ui32Flags; }
