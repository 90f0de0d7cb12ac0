// File list: handles in document order. See import_list.h for ownership.
#include "document/import_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "document/file_handle.h"
#include "document/importable.h"

namespace {

// The importable goes first because it is reached through the handle, which does not release it
// itself. Folders have none.
void release_handle(FileHandleC* h)
{
    if (!h)
        return;
    if (ImportableC* imp = h->get_importable())
        imp->release();
    h->release();
}

} // namespace

ImportListC::~ImportListC()
{
    if (is_undo_copy())
        return;
    // m_rOwned runs parallel to m_rHandles. Entries marked false were taken over from another list
    // and are left for their owner.
    for (size_t i = 0; i < m_rHandles.size(); ++i)
        if (m_rOwned[i])
            release_handle(m_rHandles[i]);
    m_rHandles.clear();
    m_rOwned.clear();
}

ImportListC* ImportListC::create() { return new ImportListC(); }

EditableBlockC* ImportListC::create_for_undo(EditableBlockC* liveObject) { return new ImportListC(liveObject); }

// Takes over the other list's handles without owning them, except those this list owned already.
// If this live list holds A and B, both owned, and the other holds B and D, then A is released and
// the result is B owned, D not owned.
void ImportListC::take_handles(const ImportListC& other)
{
    // Built aside because the loop still reads the old flags; both members are replaced only after
    // it.
    std::vector<bool> owned(other.m_rHandles.size(), false);
    for (size_t i = 0; i < m_rHandles.size(); ++i) {
        if (!m_rOwned[i])
            continue;
        auto kept = std::find(other.m_rHandles.begin(), other.m_rHandles.end(), m_rHandles[i]);
        if (kept != other.m_rHandles.end())
            owned[static_cast<size_t>(kept - other.m_rHandles.begin())] = true;
        else if (!is_undo_copy())
            release_handle(m_rHandles[i]);
    }
    m_rHandles = other.m_rHandles;
    m_rOwned = std::move(owned);
}

void ImportListC::copy(EditableBlockC* other)
{
    // The handles are shared, not duplicated: the list is a view of the
    // document's files, and duplicating importables would duplicate the
    // files while every reference still names the source list's handles.
    auto* o = static_cast<ImportListC*>(other);
    if (o && o != this)
        take_handles(*o);
}

void ImportListC::restore(EditableBlockC* other)
{
    auto* o = static_cast<ImportListC*>(other);
    if (!o || o == this)
        return;
    // Between a live list and its undo copy the ownership goes along.
    if (o->get_live_object() == this || get_live_object() == o) {
        m_rHandles = o->m_rHandles;
        m_rOwned = o->m_rOwned;
        return;
    }
    take_handles(*o);
}

int32_t ImportListC::save(ChunkWriterC*) { return 0; }
int32_t ImportListC::load(ChunkReaderC*) { return 0; }

// The list owns the returned handle and, through it, the importable. The parent is stored as
// given, without a check that it is in this list.
FileHandleC* ImportListC::add_file(ImportableC* importable, FileHandleC* parent)
{
    auto* h = new FileHandleC();
    h->set_importable(importable);
    h->set_parent_folder(parent);
    m_rHandles.push_back(h);
    m_rOwned.push_back(true);
    if (m_pUndo) {
        m_pUndo->add_discardable_data(importable, UNDO_ADDED);
        m_pUndo->add_discardable_data(h, UNDO_ADDED);
    }
    return h;
}

// A null name becomes an empty one. With no importable, the handle is all there is to report to
// the recorder.
FileHandleC* ImportListC::add_folder(const char* name, FileHandleC* parent)
{
    auto* h = new FileHandleC();
    h->set_folder_name(name);
    h->set_flags(FILEHANDLE_FOLDER);
    h->set_importable(nullptr);
    h->set_parent_folder(parent);
    m_rHandles.push_back(h);
    m_rOwned.push_back(true);
    if (m_pUndo)
        m_pUndo->add_discardable_data(h, UNDO_ADDED);
    return h;
}

int32_t ImportListC::get_file_count() { return static_cast<int32_t>(m_rHandles.size()); }

// Needs a valid index and an attached recorder; both callers check this first. The old importable
// is not released here but handed to the recorder as removed, so that an undo can bring it back.
void ImportListC::exchange_importable(int32_t index, ImportableC* replacement, ImportContextC* context)
{
    FileHandleC* h = m_rHandles[static_cast<size_t>(index)];
    ImportableC* old = h->get_importable();
    if (context)
        context->importable_replaced(old, replacement);
    m_pUndo->add_discardable_data(old, UNDO_REMOVED);
    m_pUndo->add_discardable_data(replacement, UNDO_ADDED);
    // begin_editing takes the handle's undo copy while it still points to the old importable, so
    // it must come before set_importable. Afterwards the handle gets its former recorder back.
    RevisionC* previous = h->begin_editing(m_pUndo);
    h->set_importable(replacement);
    h->set_undo(previous);
}

// Imports the same file name again into a new object of the same class, which first takes over the
// old one's state through copy. Does nothing for folders or without a recorder.
void ImportListC::replace_file(int32_t index, ImportContextC* context)
{
    FileHandleC* h = get_file(index);
    if (!h || !m_pUndo || !h->get_importable())
        return;
    ImportableC* old = h->get_importable();
    auto* n = static_cast<ImportableC*>(old->create());
    if (!n)
        return;
    n->copy(old);
    n->import_file(old->get_file_name(), context);
    exchange_importable(index, n, context);
}

void ImportListC::reload_file(int32_t index, const char* path, ImportContextC* context)
{
    FileHandleC* h = get_file(index);
    if (!h || !m_pUndo || !h->get_importable())
        return;
    auto* n = static_cast<ImportableC*>(h->get_importable()->create());
    if (!n)
        return;
    // Unlike replace_file there is no copy from the old importable, so the new one starts as
    // create made it and takes only what the given path provides.
    n->import_file(path, context);
    exchange_importable(index, n, context);
}

// Returns a pointer into the given text, so it lives only as long as that text. "a/b\c.png" gives
// "c.png", and "dir/" gives an empty string.
const char* ImportListC::last_path_component(const char* path)
{
    if (!path)
        return "";
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            last = p + 1;
    return last;
}

namespace {

// Folds A to Z only; other bytes, such as those of accented letters, must match exactly.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive over the full length of the longer text, so a prefix
// never matches.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (lower_ascii(*a) != lower_ascii(*b))
            return false;
        if (*a == '\0')
            return true;
    }
}

} // namespace

// Directories are ignored: "x/Logo.png" finds a file imported from "y/logo.png", and the first
// such handle in list order wins.
FileHandleC* ImportListC::find_file_by_name(const char* path)
{
    const char* name = last_path_component(path);
    // A null path or one ending in a separator has no name to look for; without this check it
    // could match an importable whose own name is empty.
    if (*name == '\0')
        return nullptr;
    for (FileHandleC* h : m_rHandles) {
        ImportableC* imp = h ? h->get_importable() : nullptr;
        if (!imp)
            continue;
        if (same_name(name, last_path_component(imp->get_file_name())))
            return h;
    }
    return nullptr;
}

FileHandleC* ImportListC::get_file(int32_t index)
{
    if (index < 0 || index >= get_file_count())
        return nullptr;
    return m_rHandles[static_cast<size_t>(index)];
}

FileHandleC* ImportListC::find_file_by_importable(ImportableC* importable)
{
    if (!importable)
        return nullptr;
    for (FileHandleC* h : m_rHandles) {
        ImportableC* imp = h ? h->get_importable() : nullptr;
        // Compares through equals rather than by pointer, so the handle found may hold a different
        // object from the one passed in.
        if (imp && imp->equals(importable))
            return h;
    }
    return nullptr;
}

// Removes the first entry with this pointer; a handle that is not in the list changes nothing.
void ImportListC::delete_file_handle(FileHandleC* handle)
{
    for (size_t i = 0; i < m_rHandles.size(); ++i) {
        if (m_rHandles[i] == handle) {
            delete_file(static_cast<int32_t>(i));
            return;
        }
    }
}

void ImportListC::delete_file(int32_t index)
{
    if (index < 0 || index >= get_file_count())
        return;
    FileHandleC* h = m_rHandles[static_cast<size_t>(index)];
    if (m_pUndo && h) {
        // The importable is reported on its own because the handle does not release it.
        if (ImportableC* imp = h->get_importable())
            m_pUndo->add_discardable_data(imp, UNDO_REMOVED);
        m_pUndo->add_discardable_data(h, UNDO_REMOVED);
    }
    // Both vectors must lose the same index, or later handles would pick up their neighbour's
    // ownership flag.
    m_rHandles.erase(m_rHandles.begin() + index);
    m_rOwned.erase(m_rOwned.begin() + index);
}

bool ImportListC::prompt_file_properties(int32_t index, uint32_t a, uint32_t b, uint32_t c)
{
    // Like the other editor operations it does nothing without a valid index
    // and a recorder, and then reports success.
    FileHandleC* h = get_file(index);
    if (!h || !m_pUndo)
        return true;
    ImportableC* imp = h->get_importable();
    // A folder has no properties to edit and gives false, unlike the case of no handle or recorder
    // above.
    if (!imp)
        return false;
    // The recorder is attached just for the edit, and its undo copy is taken before
    // edit_properties can change anything.
    RevisionC* previous = imp->begin_editing(m_pUndo);
    const bool result = imp->edit_properties(a, b, c);
    imp->set_undo(previous);
    return result;
}
