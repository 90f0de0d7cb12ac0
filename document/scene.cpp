// Scenes: see scene.h for ownership, the stored form and the guards.
#include "document/scene.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "document/effect.h"
#include "document/layer.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/debug_sink.h"
#include "foundation/frame_time.h"
#include "foundation/load_scope.h"

namespace {
// Limit passed to write_stored_text for the scene's name and for marker names alike.
constexpr size_t MAX_STORED_NAME = 255;
}

int32_t SceneC::s_i32DrawDepth = 0;
int32_t SceneC::s_i32NestedDraws = 0;
bool SceneC::s_bBudgetReported = false;

// An undo copy holds the same layer pointers as the live scene, so releasing them here as well
// would release each layer twice.
SceneC::~SceneC()
{
    if (!is_undo_copy())
        release_layers();
}

// Only for a scene that owns its layers. Null entries are tolerated, and the list is emptied so
// that `copy` can refill it without meeting released pointers.
void SceneC::release_layers()
{
    for (LayerC* l : m_rLayers)
        if (l)
            l->release();
    m_rLayers.clear();
}

SceneC* SceneC::create() { return new SceneC(); }

// The new scene is tied to the live one but starts with default values and no layers; `restore` is
// what fills it with shared pointers.
EditableBlockC* SceneC::create_for_undo(EditableBlockC* liveObject) { return new SceneC(liveObject); }

// The part `copy` and `restore` have in common. Layers are left to the callers, because one
// duplicates them and the other shares them.
void SceneC::copy_values(const SceneC& o)
{
    m_sName = o.m_sName;
    m_i32BeatsPerMin = o.m_i32BeatsPerMin;
    m_i32LabelFactor = o.m_i32LabelFactor;
    m_i32TickRateFactor = o.m_i32TickRateFactor;
    m_i32TimingWord = o.m_i32TimingWord;
    m_rMarkers = o.m_rMarkers;
    m_ui32SceneFlags = o.m_ui32SceneFlags;
    m_rLayoutColor = o.m_rLayoutColor;
}

void SceneC::copy(EditableBlockC* other)
{
    auto* o = static_cast<SceneC*>(other);
    // Copying from itself must stop here: the release below would destroy the very layers about to
    // be duplicated.
    if (!o || o == this)
        return;
    if (!is_undo_copy())
        release_layers();
    else
        m_rLayers.clear();
    for (LayerC* l : o->m_rLayers) {
        if (!l)
            continue;
        // A layer that yields no duplicate is left out, so later layers move down one index.
        auto* d = static_cast<LayerC*>(l->duplicate());
        if (!d)
            continue;
        // Each duplicate is pointed at this scene, so it does not depend on the source scene.
        d->set_scene(this);
        m_rLayers.push_back(d);
    }
    copy_values(*o);
}

void SceneC::restore(EditableBlockC* other)
{
    auto* o = static_cast<SceneC*>(other);
    if (!o || o == this)
        return;
    // Takes the pointers themselves, without duplicating: afterwards both scenes list the same
    // layer objects.
    m_rLayers = o->m_rLayers;
    copy_values(*o);
}

int32_t SceneC::save(ChunkWriterC* writer)
{
    writer->start_chunk(SCENE_CHUNK_HEADER, 1);
    write_stored_text(writer, m_sName, MAX_STORED_NAME);
    // The order is the stored form. The pointer array in load_chunks must list the same seven
    // fields in the same order, or old documents load with values swapped.
    const int32_t values[7] = {m_i32Width, m_i32Height, m_i32Length, m_i32BeatsPerMin,
                               m_i32TickRateFactor, m_i32TimingWord, m_i32LabelFactor};
    for (int32_t v : values)
        zx::fields::write_i32(writer, v);
    writer->complete_chunk();

    writer->start_chunk(SCENE_CHUNK_FLAGS, 1);
    zx::fields::write_u32(writer, m_ui32SceneFlags);
    writer->complete_chunk();

    writer->start_chunk(SCENE_CHUNK_COLOR, 1);
    const float color[4] = {m_rLayoutColor.r, m_rLayoutColor.g, m_rLayoutColor.b, m_rLayoutColor.a};
    int32_t status = zx::fields::write_f32s(writer, color, 4);
    writer->complete_chunk();

    for (LayerC* l : m_rLayers) {
        // A null entry leaves no chunk behind, so layers A, null, B come back from a load as A, B
        // with B at index 1.
        if (!l)
            continue;
        writer->start_chunk(SCENE_CHUNK_LAYER, 1);
        l->save(writer);
        writer->complete_chunk();
    }
    for (const SceneMarkerC& m : m_rMarkers) {
        writer->start_chunk(SCENE_CHUNK_MARKER, 1);
        write_stored_text(writer, m.m_sName, MAX_STORED_NAME);
        status = zx::fields::write_i32(writer, m.m_i32Time);
        writer->complete_chunk();
    }
    return status;
}

// Loading adds to what the scene already holds: layers are appended and markers merged. Markers
// read before a failure are merged too, since the status is only handed back at the end.
int32_t SceneC::load(ChunkReaderC* reader)
{
    // Key and label lists inside may come in several pieces: they are
    // finished once, at the end of the outermost load.
    return zx::load_in_scope(reader, [&]() -> int32_t {
        std::vector<SceneMarkerC> markers;
        const int32_t status = load_chunks(reader, markers);
        // Collected markers go in as add_marker would put them (the later of two
        // at one time wins), without a walk of the whole list per marker.
        m_rMarkers.insert(m_rMarkers.end(), std::make_move_iterator(markers.begin()),
                          std::make_move_iterator(markers.end()));
        // The stable sort keeps markers of equal time in arrival order, which the loop below
        // relies on to pick the later one.
        sort_markers();
        std::vector<SceneMarkerC> unique;
        unique.reserve(m_rMarkers.size());
        // Keeps an entry only if the next one has another time. Times 10 (a), 20 (b), 10 (c) sort
        // to a, c, b; a is dropped and c, b remain. Looking ahead is fine because only entries
        // already passed have been moved from.
        for (size_t i = 0; i < m_rMarkers.size(); ++i)
            if (i + 1 == m_rMarkers.size() || m_rMarkers[i + 1].m_i32Time != m_rMarkers[i].m_i32Time)
                unique.push_back(std::move(m_rMarkers[i]));
        m_rMarkers = std::move(unique);
        return status;
    });
}

// Reads sibling chunks until the enclosing level ends, which counts as success. Fields and layers
// go straight into the scene, markers into the caller's list.
int32_t SceneC::load_chunks(ChunkReaderC* reader, std::vector<SceneMarkerC>& markers)
{
    for (;;) {
        const int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            return CHUNK_OK;
        if (status != CHUNK_OK)
            return status;
        const uint32_t id = reader->get_chunk_id();
        const uint32_t version = reader->get_chunk_version();
        int32_t result = CHUNK_OK;
        // With another version or an unknown id nothing is read, `result` stays CHUNK_OK and
        // exit_chunk below passes over the content.
        if (version == 1) {
            switch (id) {
            case SCENE_CHUNK_HEADER: {
                std::string name;
                if (reader->read_text(name) == CHUNK_OK)
                    m_sName = name;
                int32_t* fields[7] = {&m_i32Width, &m_i32Height, &m_i32Length, &m_i32BeatsPerMin,
                                      &m_i32TickRateFactor, &m_i32TimingWord, &m_i32LabelFactor};
                // Values read before a failure stay.
                for (int32_t* f : fields) {
                    int32_t v = 0;
                    result = zx::fields::read_i32(reader, &v);
                    if (result != CHUNK_OK)
                        break;
                    *f = v;
                }
                break;
            }
            case SCENE_CHUNK_FLAGS: {
                uint32_t flags = 0;
                result = zx::fields::read_u32(reader, &flags);
                if (result == CHUNK_OK)
                    m_ui32SceneFlags = flags;
                break;
            }
            case SCENE_CHUNK_COLOR: {
                float c[4] = {0, 0, 0, 0};
                // Read as one 16-byte field, so the colour is replaced whole or left as it was.
                result = zx::fields::read_f32s(reader, c, 4);
                if (result == CHUNK_OK)
                    m_rLayoutColor = ColorC{c[0], c[1], c[2], c[3]};
                break;
            }
            case SCENE_CHUNK_LAYER: {
                auto* layer = new LayerC(this);
                result = layer->load(reader);
                // Appended even when its load failed: the scene then owns the partly loaded layer
                // and releases it with the others.
                m_rLayers.push_back(layer);
                break;
            }
            case SCENE_CHUNK_MARKER: {
                SceneMarkerC m;
                int32_t time = 0;
                reader->read_text(m.m_sName);
                result = zx::fields::read_i32(reader, &time);
                // A marker whose time cannot be read is dropped.
                if (result == CHUNK_OK) {
                    m.m_i32Time = time;
                    markers.push_back(std::move(m));
                }
                break;
            }
            default:
                break;
            }
        }
        // The chunk is left before either status is looked at; a failure inside it takes
        // precedence over one from leaving it.
        const int32_t exitStatus = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(exitStatus))
            return exitStatus;
    }
}

LayerC* SceneC::get_layer(int32_t index) const
{
    // Tested while still signed, as -1 turned into size_t would be a huge index.
    if (index < 0 || index >= get_layer_count())
        return nullptr;
    return m_rLayers[static_cast<size_t>(index)];
}

// There is no check for duplicates: a layer added twice would be drawn twice and released twice.
void SceneC::add_layer(LayerC* layer)
{
    if (!layer)
        return;
    layer->set_scene(this);
    m_rLayers.push_back(layer);
}

// Values are stored unchecked, as in `load`. Mind the order: the label factor comes before the
// timing word here, but after it in the stored form.
void SceneC::set_timing(int32_t beatsPerMin, int32_t tickRateFactor, int32_t labelFactor, int32_t timingWord)
{
    m_i32BeatsPerMin = beatsPerMin;
    m_i32TickRateFactor = tickRateFactor;
    m_i32LabelFactor = labelFactor;
    m_i32TimingWord = timingWord;
}

// With the defaults, 256 * 120 * 4 / 60 gives 2048 ticks a second, so the default length of 20480
// lasts 10 seconds.
double SceneC::get_ticks_per_second() const
{
    return FrameTimeC::ticks_per_second(m_i32BeatsPerMin, m_i32TickRateFactor);
}

void SceneC::add_marker(int32_t time, const char* name) { add_marker(time, std::string(name ? name : "")); }

void SceneC::add_marker(int32_t time, std::string name)
{
    // Walks backwards so that an erase does not shift entries still to be visited.
    for (size_t i = m_rMarkers.size(); i-- > 0;)
        if (m_rMarkers[i].m_i32Time == time)
            m_rMarkers.erase(m_rMarkers.begin() + static_cast<std::ptrdiff_t>(i));
    // Appended at the end whatever its time; call sort_markers afterwards where time order
    // matters.
    m_rMarkers.push_back(SceneMarkerC{time, std::move(name)});
}

void SceneC::sort_markers()
{
    std::stable_sort(m_rMarkers.begin(), m_rMarkers.end(),
                     [](const SceneMarkerC& a, const SceneMarkerC& b) { return a.m_i32Time < b.m_i32Time; });
}

const SceneMarkerC* SceneC::get_marker(int32_t index) const
{
    if (index < 0 || index >= get_marker_count())
        return nullptr;
    return &m_rMarkers[static_cast<size_t>(index)];
}

// An effect must not add layers to this scene from its `initialize`, as that could invalidate the
// loop over the list.
void SceneC::initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime)
{
    for (LayerC* l : m_rLayers) {
        if (!l)
            continue;
        for (int32_t j = 0; j < l->get_effect_count(); ++j)
            if (EffectC* e = l->get_effect(j))
                e->initialize(reason, devices, frameTime);
    }
}

bool SceneC::can_draw() const
{
    if (m_bBeingDrawn || s_i32DrawDepth >= MAX_DRAW_DEPTH)
        return false;
    // The outermost scene passes without a look at the counter, which still holds the previous
    // frame's total until draw_layers resets it.
    if (s_i32DrawDepth == 0 || s_i32NestedDraws < NESTED_DRAW_BUDGET)
        return true;
    // The flag is static and cleared by the next outermost draw, which limits the message to one
    // per frame.
    if (!s_bBudgetReported) {
        s_bBudgetReported = true;
        zx::debug_printf("nested scenes past %d draws in one frame are skipped\n", NESTED_DRAW_BUDGET);
    }
    return false;
}

void SceneC::charge_nested_draws(int32_t extra)
{
    // Compares by subtraction so that a large `extra` cannot overflow the sum, and stops at the
    // budget: at 4090 spent, a charge of 10 gives 4096. Outside a frame nothing is charged.
    if (s_i32DrawDepth > 0 && extra > 0)
        s_i32NestedDraws = s_i32NestedDraws > NESTED_DRAW_BUDGET - extra ? NESTED_DRAW_BUDGET
                                                                         : s_i32NestedDraws + extra;
}

void SceneC::draw_layers(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime)
{
    if (!can_draw())
        return;
    if (s_i32DrawDepth == 0) {
        // The outermost scene starts a frame.
        s_i32NestedDraws = 0;
        s_bBudgetReported = false;
    } else {
        ++s_i32NestedDraws;
    }
    // The flag stops this scene from being entered again, the depth limits the chain below it.
    // Both must be undone after the loop; a return in between would leave the scene undrawable.
    m_bBeingDrawn = true;
    ++s_i32DrawDepth;
    // Testing before the decrement lets the unsigned index end at 0 and makes an empty list draw
    // nothing.
    for (size_t i = m_rLayers.size(); i-- > 0;)
        if (LayerC* l = m_rLayers[i])
            l->render(time, devices, frameTime);
    --s_i32DrawDepth;
    m_bBeingDrawn = false;
}
