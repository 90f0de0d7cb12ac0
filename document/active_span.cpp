// Active spans: see active_span.h for the visibility rule and key ownership.
#include "document/active_span.h"

#include <algorithm>
#include <cstddef>

#include "animation/anim_key.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_status.h"
#include "foundation/chunk_writer.h"
#include "foundation/load_scope.h"

// Keeps a start time and a list of keys, and tells from them whether a moment is visible. Key
// times are stored relative to the start, while callers pass and receive absolute times, so
// methods convert at the border. Keys count in pairs by position, on then off, so the list is
// sorted again after a key is added, moved or loaded. A live span releases its keys when it goes;
// an undo copy does not, because restore only shares pointers. The destructor also makes
// LoadScopeC forget the span, whose address load passes on for a deferred call.
ActiveSpanC::~ActiveSpanC()
{
    zx::LoadScopeC::forget(this);
    if (!is_undo_copy())
        release_keys();
}

// Drops one reference per key and empties the list, so no stale pointer remains. Callers check
// is_undo_copy first, as an undo copy must not release keys it merely shares.
void ActiveSpanC::release_keys()
{
    for (AnimKeyC* k : m_rKeys)
        if (k)
            k->release();
    m_rKeys.clear();
}

ActiveSpanC* ActiveSpanC::create() { return new ActiveSpanC(); }

EditableBlockC* ActiveSpanC::create_for_undo(EditableBlockC* liveObject) { return new ActiveSpanC(liveObject); }

void ActiveSpanC::copy(EditableBlockC* other)
{
    auto* o = static_cast<ActiveSpanC*>(other);
    // Copying onto itself has to stop here: the keys would be released and cleared before they
    // could be duplicated.
    if (!o || o == this)
        return;
    m_i32Start = o->m_i32Start;
    if (!is_undo_copy())
        release_keys();
    else
        m_rKeys.clear();
    // Each key is duplicated, so later edits to one span's keys do not reach the other's.
    for (AnimKeyC* k : o->m_rKeys)
        if (k)
            if (auto* d = static_cast<AnimKeyC*>(k->duplicate()))
                m_rKeys.push_back(d);
}

void ActiveSpanC::restore(EditableBlockC* other)
{
    auto* o = static_cast<ActiveSpanC*>(other);
    if (!o || o == this)
        return;
    m_i32Start = o->m_i32Start;
    // Unlike copy, this takes over the same key pointers, without duplicating or releasing, so the
    // keys keep their identity across undo.
    m_rKeys = o->m_rKeys;
}

int32_t ActiveSpanC::save(ChunkWriterC* writer)
{
    writer->start_chunk(SPAN_CHUNK_START, SPAN_CHUNK_VERSION);
    int32_t status = zx::fields::write_i32(writer, m_i32Start);
    writer->complete_chunk();
    for (AnimKeyC* k : m_rKeys) {
        if (!k)
            continue;
        writer->start_chunk(SPAN_CHUNK_KEY, SPAN_CHUNK_VERSION);
        status = k->save(writer);
        writer->complete_chunk();
    }
    return status;
}

int32_t ActiveSpanC::load(ChunkReaderC* reader)
{
    return zx::load_in_scope(reader, [&] {
        const int32_t status = load_piece(reader);
        const int32_t deferred = zx::LoadScopeC::defer(this, &ActiveSpanC::finish_load, reader);
        // An error from reading the chunks wins over the status of the deferral.
        return chunk_ok(status) ? deferred : status;
    });
}

int32_t ActiveSpanC::finish_load(void* span, ChunkReaderC*, bool)
{
    // Stored keys are appended in file order, so the on and off pairs can be relied on only after
    // this sort.
    static_cast<ActiveSpanC*>(span)->sort_keys();
    return CHUNK_OK;
}

int32_t ActiveSpanC::load_piece(ChunkReaderC* reader)
{
    // A refused read leaves the start as it was.
    const auto read_start = [&] {
        int32_t start = 0;
        const int32_t status = zx::fields::read_i32(reader, &start);
        if (status == CHUNK_OK)
            m_i32Start = start;
        return status;
    };
    for (;;) {
        const int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            break;
        if (status != CHUNK_OK)
            return status;
        const uint32_t id = reader->get_chunk_id();
        const uint32_t version = reader->get_chunk_version();
        int32_t result = CHUNK_OK;
        if (id == SPAN_CHUNK_START) {
            if (version == 1) {
                // Version 1 kept a second word that nothing reads any more.
                int32_t scratch = 0;
                read_start();
                result = zx::fields::read_i32(reader, &scratch);
            } else if (version == 2) {
                result = read_start();
            }
        } else if (id == SPAN_CHUNK_KEY && (version == 1 || version == 2)) {
            auto* k = new AnimKeyC();
            result = k->load(reader);
            append_stored_key(k);
        }
        // The chunk is left before either status is checked, so the reader is out of it even when
        // its content failed. Unknown ids and versions arrive here with CHUNK_OK and are passed
        // over.
        const int32_t exitStatus = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(exitStatus))
            return exitStatus;
    }
    return CHUNK_OK;
}

int32_t ActiveSpanC::get_start() { return m_i32Start; }
void ActiveSpanC::set_start(int32_t start) { m_i32Start = start; }
int32_t ActiveSpanC::get_key_count() { return static_cast<int32_t>(m_rKeys.size()); }

AnimKeyC* ActiveSpanC::get_key(int32_t index)
{
    if (index < 0 || index >= get_key_count())
        return nullptr;
    return m_rKeys[static_cast<size_t>(index)];
}

void ActiveSpanC::del_key(int32_t index)
{
    if (index < 0 || index >= get_key_count())
        return;
    AnimKeyC* k = m_rKeys[static_cast<size_t>(index)];
    m_rKeys.erase(m_rKeys.begin() + index);
    if (!k)
        return;
    // With a revision attached, the removed key is handed to it instead of being released, so the
    // removal can be undone. Without one, a live span drops its reference at once.
    if (m_pUndo)
        m_pUndo->add_discardable_data(k, UNDO_REMOVED);
    else if (!is_undo_copy())
        k->release();
}

int32_t ActiveSpanC::get_key_time(int32_t index)
{
    AnimKeyC* k = get_key(index);
    if (!k)
        return 0;
    // Adding as unsigned makes an overflow wrap instead of being undefined. A start of 100 and a
    // stored time of 20 give 120. The 0 returned for a bad index looks the same as a real time of
    // 0.
    return static_cast<int32_t>(static_cast<uint32_t>(k->get_time()) + static_cast<uint32_t>(m_i32Start));
}

void ActiveSpanC::set_key_time(int32_t index, int32_t time)
{
    AnimKeyC* k = get_key(index);
    if (!k)
        return;
    // The key records the edit in the span's revision, and its earlier revision is put back
    // afterwards.
    RevisionC* previous = k->begin_editing(m_pUndo);
    k->set_time(tick_sub(time, m_i32Start));
    k->set_undo(previous);
    // The key's index may change here. With start 100 and stored times 10 and 50, setting key 0 to
    // 170 stores 70 and makes it key 1.
    sort_keys();
}

AnimKeyC* ActiveSpanC::find_key(int32_t time)
{
    const int32_t local = tick_sub(time, m_i32Start);
    // Only an exact match counts; among keys of equal time the first in the list is returned.
    for (AnimKeyC* k : m_rKeys)
        if (k && k->get_time() == local)
            return k;
    return nullptr;
}

AnimKeyC* ActiveSpanC::add_key(int32_t time)
{
    auto* k = new AnimKeyC();
    k->set_time(tick_sub(time, m_i32Start));
    m_rKeys.push_back(k);
    sort_keys();
    // The span keeps the key in its list; the caller gets a pointer to work with, not one to
    // release.
    if (m_pUndo)
        m_pUndo->add_discardable_data(k, UNDO_ADDED);
    return k;
}

void ActiveSpanC::sort_keys()
{
    // Stable, so keys of equal time keep their list order.
    std::stable_sort(m_rKeys.begin(), m_rKeys.end(), [](AnimKeyC* a, AnimKeyC* b) {
        // An empty entry sorts as if its time were 0.
        const int32_t ta = a ? a->time() : 0;
        const int32_t tb = b ? b->time() : 0;
        return ta < tb;
    });
}

bool ActiveSpanC::is_visible(int32_t time)
{
    const int32_t u = tick_sub(time, m_i32Start);
    const size_t n = m_rKeys.size();
    // Writing i + 1 < n avoids n - 1, which would wrap on an empty list, and leaves out a last key
    // without a partner. With start 100 and stored times 10, 50 and 70, the span is visible from
    // 110 to 149, and the key at 70 has no effect.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const AnimKeyC* on = m_rKeys[i];
        const AnimKeyC* off = m_rKeys[i + 1];
        if (on && off && on->time() <= u && u < off->time())
            return true;
    }
    return false;
}
