// "R-Odava": the effect that puts a picture on screen. A textured quad placed
// by position, pivot, rotation and scale, each corner shiftable, tinted by a
// fill colour, optionally framed by a solid border quad, drawn under the
// render states of its "Render" group and optionally repeated as a trail of
// faded, displaced copies ("Blur"). The picture comes from any image
// importable through "Image Source"; "Image Maps" can name an image-map
// importable whose rectangles select part of the picture.
//
// `render` first computes every copy of the frame into `m_rFrames` (storage
// reused from frame to frame, so a steady frame allocates nothing) together
// with the bounding box, then draws when the device set holds the OpenGL
// device with a viewport: the border pass, the group's clears and render
// states, then the picture pass, each one GL_QUADS batch in list order. The
// list, the box and the matrix stay describing the last frame for
// `hit_test`, `get_bbox` and `get_transform`, also without a device.
//
// Decisions where stored documents leave a case open:
// - Copy indexes are 16-bit numbers, so at most BLUR_MAX_COPIES copies are
//   computed; the ones past that would repeat indexes. This also bounds the
//   work and memory a document can ask for.
// - A box of zero width or height (a scale of 0) sets its projection and
//   scissor like any other, so the group's clears stay inside it and clear
//   nothing. A frame with no copy has no box: it sets no projection and an
//   empty scissor, so its clears clear nothing either; the render states
//   still apply.
// - The border is drawn without the scissor test, which is switched on again
//   (same rectangle) before the group's clears: a clear reaches the picture's
//   box, clipped to the layout, with or without a border.
//
// Ownership: the effect owns its five groups (an undo copy shares them).
// Main thread only (the frame loop, with the OpenGL context current).
#pragma once

#include <cstdint>
#include <vector>

#include "builtin/image/frame_quad.h"
#include "builtin/image/image_ids.h"
#include "classes/class_desc.h"
#include "document/effect.h"
#include "foundation/types.h"

class BlurGroupC;
class BorderGroupC;
class ColorParamC;
class FileParamC;
class FloatParamC;
class ImageImportableC;
class IntParamC;
class ParamListGroupC;
class RenderStateGroupC;
class Vec2ParamC;
class XImageAttributesC;

// "Transform" parameter ids.
constexpr int32_t XIMAGE_TM_POSITION = 0;
constexpr int32_t XIMAGE_TM_PIVOT = 1;
constexpr int32_t XIMAGE_TM_ROTATION = 2;
constexpr int32_t XIMAGE_TM_SCALE = 3;
constexpr int32_t XIMAGE_TM_UL_SHIFT = 4;
constexpr int32_t XIMAGE_TM_UR_SHIFT = 5;
constexpr int32_t XIMAGE_TM_BR_SHIFT = 6;
constexpr int32_t XIMAGE_TM_BL_SHIFT = 7;

// Group indexes.
constexpr int32_t XIMAGE_GROUP_TRANSFORM = 0;
constexpr int32_t XIMAGE_GROUP_ATTRIBUTES = 1;
constexpr int32_t XIMAGE_GROUP_RENDER = 2;
constexpr int32_t XIMAGE_GROUP_BORDER = 3;
constexpr int32_t XIMAGE_GROUP_BLUR = 4;
constexpr int32_t XIMAGE_GROUP_COUNT = 5;

// Half size of the quad drawn without a picture.
constexpr float XIMAGE_EMPTY_HALF_SIZE = 25.0f;
constexpr int32_t BLUR_MAX_COPIES = 32768;

class XImageEffectC : public EffectC {
public:
    XImageEffectC();                                  // the five groups with their parameters
    explicit XImageEffectC(EditableBlockC* liveObject); // undo copy: no groups
    ~XImageEffectC() override;                        // slot 4

    XImageEffectC* create() override;                                      // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    // Returns the "Blur" group's save status.
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    // 0, or the first failing status.
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    int32_t get_param_group_count() override;                              // slot 18
    ParamGroupC* get_param_group(int32_t index) override;                  // slot 19
    ClassIdentC get_class_id() override;                                   // slot 27
    const char* get_class_name() override;                                 // slot 28
    void set_default_file(int32_t time, FileHandleC* handle) override;     // slot 29
    ParamC* get_default_param(int32_t role) override;                      // slot 30
    // Even-odd rule over the border corners of the first (rearmost) copy of
    // the last frame; a point on a lower edge is inside, on an upper edge
    // outside. False when the last frame had no copy.
    bool hit_test(const Vec2C& point) override;                            // slot 32
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 33
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 34
    Box2C get_bbox() override;                                             // slot 35
    Affine2C* get_transform() override;                                    // slot 36

    // The copies of the last frame, in drawing order (copy 0 last).
    const std::vector<FrameQuadC>& get_frames() const { return m_rFrames; }
    int32_t get_selection() const { return m_i32Selection; }
    // Texture coordinates of corners 0-3 for the picture at time: the whole
    // picture, or the selected rectangle of "Image Maps" (in picture pixels
    // divided by the picture's size) when a map is selected.
    void get_tex_coords(int32_t time, ImageImportableC* image, Vec2C out[4]);

private:
    ParamC* transform_param(int32_t id, int32_t type) const;
    ParamC* attribute_param(int32_t id, int32_t type) const;
    // The frame's picture: the image importable of "Image Source" at time,
    // evaluated at its file time; null without one.
    ImageImportableC* frame_image(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime);
    void compute_frames(int32_t time, float halfWidth, float halfHeight);
    void draw(int32_t time, DeviceSetC* devices, ImageImportableC* image);

    ParamListGroupC* m_pTransform = nullptr;
    XImageAttributesC* m_pAttributes = nullptr;
    RenderStateGroupC* m_pRender = nullptr;
    BorderGroupC* m_pBorder = nullptr;
    BlurGroupC* m_pBlur = nullptr;
    Affine2C m_rTM;
    Box2C m_rBBox;
    int32_t m_i32Selection = -1;
    std::vector<FrameQuadC> m_rFrames;
};

// Class descriptor of "R-Odava" (0x18DA039D, 0xA74B471F).
class XImageDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override;                           // slot 1
    int32_t get_class_type() override;                         // slot 2
    ClassIdentC get_class_id() override;                       // slot 3
    FamilyIdentC get_super_class_id() override;                // slot 4
    const char* get_name() override;                           // slot 5
    const char* get_description() override;                    // slot 6
    const char* get_author() override;                         // slot 7
    const char* get_rights_notice() override;                  // slot 8
    const char* get_web_address() override;                    // slot 9
    const char* get_help_file() override;                      // slot 10
    int32_t get_extension_count() override;                    // slot 11
    const char* get_extension(int32_t index) override;         // slot 12
    int32_t get_required_device_count() override;              // slot 13
    const ClassIdentC* get_required_device(int32_t index) override; // slot 14
};

// The static descriptor the player registers.
PluginClass::ClassDescC* ximage_class_desc();
