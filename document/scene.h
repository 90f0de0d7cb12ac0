// A composition: an ordered stack of layers (index 0 drawn last, on top) with
// the timing values that define the tick rate and length, the layout size,
// the colour the frame is cleared to and named time markers (sorted by time
// after loading, at most one per time). The scene writes no chunk of its own:
// its chunks go into whatever chunk the caller opened (the document's 0x2000,
// or a scene importable's 0x1000). A live scene owns its layers; an undo copy
// shares them. Main thread.
//
// A scene whose tempo or tick-rate factor is not above 0 has no usable tick
// rate. `load` takes it as stored: a nested scene is drawn at its parent's
// times and never uses its own rate; the player refuses such a scene only as
// the one it plays.
//
// Nested scenes may refer to each other; `draw_layers` draws nothing for a
// scene that is already being drawn further up (a cycle) or beyond a nesting
// depth of MAX_DRAW_DEPTH, so a self-containing document cannot recurse
// without end. A nested scene shared at several levels multiplies its draws
// (4 Scene Effects a level give 4^depth): each frame - one outermost
// `draw_layers` - draws at most NESTED_DRAW_BUDGET nested scenes (fewer when
// they go through off-screen buffers, which charge more), and skips the rest
// of that frame's nested scenes with one debug line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/document_ids.h"
#include "document/editable_block.h"
#include "foundation/types.h"

class DeviceSetC;
class FrameTimeC;
class LayerC;

struct SceneMarkerC {
    int32_t m_i32Time = 0;
    std::string m_sName;
};

class SceneC : public EditableBlockC {
public:
    // Deepest chain of nested scenes drawn within one frame.
    static constexpr int32_t MAX_DRAW_DEPTH = 32;
    // Most nested scenes (draw_layers inside draw_layers) drawn in one frame.
    static constexpr int32_t NESTED_DRAW_BUDGET = 4096;

    SceneC() = default;
    explicit SceneC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}
    ~SceneC() override;                                                    // slot 4

    SceneC* create() override;                                             // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    // Length, width and height are not copied (nor by restore).
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15

    int32_t get_layer_count() const { return static_cast<int32_t>(m_rLayers.size()); }
    // Null outside the range.
    LayerC* get_layer(int32_t index) const;
    // Appends a layer the scene then owns, and makes this its scene.
    void add_layer(LayerC* layer);

    void set_name(const char* name) { m_sName = name ? name : ""; }
    const char* get_name() const { return m_sName.c_str(); }
    // The stored name whole, NUL bytes included (get_name stops at the first).
    const std::string& get_name_text() const { return m_sName; }
    void set_name_text(std::string name) { m_sName = std::move(name); }
    int32_t get_beats_per_min() const { return m_i32BeatsPerMin; }
    int32_t get_label_factor() const { return m_i32LabelFactor; }
    int32_t get_timing_word() const { return m_i32TimingWord; }
    int32_t get_tick_rate_factor() const { return m_i32TickRateFactor; }
    int32_t get_length() const { return m_i32Length; }
    int32_t get_width() const { return m_i32Width; }
    int32_t get_height() const { return m_i32Height; }
    uint32_t get_scene_flags() const { return m_ui32SceneFlags; }
    ColorC* get_layout_color() { return &m_rLayoutColor; }

    void set_timing(int32_t beatsPerMin, int32_t tickRateFactor, int32_t labelFactor, int32_t timingWord);
    void set_length(int32_t length) { m_i32Length = length; }
    void set_size(int32_t width, int32_t height) { m_i32Width = width; m_i32Height = height; }
    void set_scene_flags(uint32_t flags) { m_ui32SceneFlags = flags; }
    void set_layout_color(const ColorC& color) { m_rLayoutColor = color; }
    // 256 * tempo * tick-rate factor / 60.
    double get_ticks_per_second() const;

    // Removes every marker at that time, then appends the new one.
    void add_marker(int32_t time, const char* name);
    void add_marker(int32_t time, std::string name);
    void sort_markers();
    int32_t get_marker_count() const { return static_cast<int32_t>(m_rMarkers.size()); }
    const SceneMarkerC* get_marker(int32_t index) const;

    // Passes `initialize` to every effect of every layer, in index order.
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime);

    // The layers of one frame at scene time `time`, from the last index down
    // to 0 (see LayerC::render). Draws nothing while the scene is already
    // being drawn or when nested too deep.
    void draw_layers(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime);
    // True while draw_layers of this scene runs (a nested scene met again
    // inside itself).
    bool is_being_drawn() const { return m_bBeingDrawn; }
    // Whether draw_layers would draw now: not being drawn, not too deep, and
    // for a nested scene, the frame's budget not spent.
    bool can_draw() const;
    // A nested draw that costs more than drawing in place (into an off-screen
    // buffer: a clear, two context switches and a wait for the rasteriser)
    // spends this much more of the current frame's budget.
    static void charge_nested_draws(int32_t extra);

private:
    void release_layers();
    int32_t load_chunks(ChunkReaderC* reader, std::vector<SceneMarkerC>& markers);
    void copy_values(const SceneC& other);

    std::vector<SceneMarkerC> m_rMarkers;
    std::string m_sName;
    std::vector<LayerC*> m_rLayers;
    int32_t m_i32BeatsPerMin = 120;
    int32_t m_i32LabelFactor = 2;
    int32_t m_i32TimingWord = 4;
    int32_t m_i32TickRateFactor = 4;
    int32_t m_i32Length = 20480;
    int32_t m_i32Width = 640;
    int32_t m_i32Height = 480;
    uint32_t m_ui32SceneFlags = 0;
    ColorC m_rLayoutColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bBeingDrawn = false;

    static int32_t s_i32DrawDepth;
    // Nested scenes drawn in the current frame, and whether the frame has
    // reported its spent budget.
    static int32_t s_i32NestedDraws;
    static bool s_bBudgetReported;
};
