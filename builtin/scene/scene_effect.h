// "Scene Effect": draws a nested scene (a "Scene" importable) in place. The
// nested layout is scaled by "Scale", moved by "Position", mapped onto the
// box the effect covers through the viewport's layout and viewport boxes,
// optionally cleared to the nested layout colour, and its layers are drawn
// straight into the current frame at the file time; the viewport boxes are
// put back afterwards. The effect itself pushes, pops and clears no OpenGL
// state. The geometry of the last frame answers hit_test, get_bbox and
// get_transform. A nested scene already being drawn further up (a scene that
// contains itself, directly or through others) is not drawn again: the cycle
// draws nothing. Main thread (the frame loop).
#pragma once

#include <cstdint>

#include "builtin/scene/scene_ids.h"
#include "document/effect.h"
#include "foundation/types.h"

class FileParamC;
class IntParamC;
class ParamListGroupC;
class SceneC;
class Vec2ParamC;

namespace PluginClass {
class ClassDescC;
}


// Parameter ids within their groups.
constexpr int32_t SCENE_EFFECT_PARAM_POSITION = 0;     // "Transform"
constexpr int32_t SCENE_EFFECT_PARAM_SCALE = 1;        // "Transform"
constexpr int32_t SCENE_EFFECT_PARAM_SCENE = 0;        // "Attributes"
constexpr int32_t SCENE_EFFECT_PARAM_CLEAR_LAYOUT = 1; // "Attributes"

class SceneEffectC : public EffectC {
public:
    SceneEffectC();                                 // both groups with their parameters
    explicit SceneEffectC(EditableBlockC* liveObject); // undo copy: no groups
    ~SceneEffectC() override;                       // slot 4

    SceneEffectC* create() override;                                       // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    int32_t get_param_group_count() override;                              // slot 18
    ParamGroupC* get_param_group(int32_t index) override;                  // slot 19
    ClassIdentC get_class_id() override;                                   // slot 27
    const char* get_class_name() override;                                 // slot 28
    void set_default_file(int32_t time, FileHandleC* handle) override;     // slot 29
    ParamC* get_default_param(int32_t role) override;                      // slot 30
    // Even-odd rule over the four corners of the last frame.
    bool hit_test(const Vec2C& point) override;                            // slot 32
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 33
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 34
    Box2C get_bbox() override;                                             // slot 35
    Affine2C* get_transform() override;                                    // slot 36

    // Corners of the last frame: lower-left, lower-right, upper-right,
    // upper-left, after the transformation.
    const Vec2C* get_corners() const { return m_rCorners; }

private:
    Vec2ParamC* position_param() const;
    Vec2ParamC* scale_param() const;
    FileParamC* scene_param() const;
    IntParamC* clear_layout_param() const;
    // The nested scene the "Scene" parameter shows at time, and its time.
    SceneC* nested_scene(int32_t time, int32_t* fileTime) const;
    void draw_nested(SceneC* nested, int32_t fileTime, bool clearLayout, DeviceSetC* devices,
                     FrameTimeC* frameTime);

    ParamListGroupC* m_pTransform = nullptr;
    ParamListGroupC* m_pAttributes = nullptr;
    Affine2C m_rTM;
    Box2C m_rBBox;
    Vec2C m_rCorners[4];
};

// Descriptor of "Scene Effect" (0, 10).
PluginClass::ClassDescC* scene_effect_class_desc();
