// "Scene to Image": an image importable whose picture is a nested "Scene"
// rendered live. `evaluate` draws the nested scene at the asked time into an
// off-screen buffer of the graphics device; `bind_texture` binds that
// buffer's texture, so effects such as R-Odava can show an animated scene.
//
// Off-screen buffers are expensive, so every Scene to Image object of the
// program shares one pool of buffers, one per power-of-two size. The
// program-wide state:
// - the registry: every object made with `create` (or the plain
//   constructor), in creation order; undo copies are not registered;
// - the pool: entries {buffer or none, width, height}; an object's
//   `m_i32Buffer` indexes it (-1: none);
// - the pool-valid flag, cleared by registering, unregistering and any
//   `set_block_flag`, set by a rebuild.
// The pool is rebuilt (when not valid) by `initialize`(1) and `evaluate`.
// A rebuild keeps the buffers of sizes still needed, releases the others,
// and asks the graphics device for new ones (`create_buffer`,
// `init`(1, w, h)); without a graphics device the pool stays empty. Objects
// whose block flag is clear keep their index. When the last registered object
// goes, every pooled buffer is released.
//
// A Scene to Image drawn inside the nested scene of another one whose buffer
// has the same size would clear that buffer in the middle of its drawing and
// then show a texture that is being drawn into. It draws into a spare buffer
// of that size instead, one per such level, made when first needed and
// released by the next rebuild; `bind_texture` binds the buffer the object
// last drew into.
//
// Decisions where the stored documents leave a case open:
// - A nested scene that ends up drawing itself (through Scene to Image or
//   Scene Effect, at any depth) is not drawn again: `evaluate` draws nothing
//   while its nested scene is being drawn further up, or beyond the scene
//   nesting limit (SceneC::can_draw), and touches neither the render target
//   nor the pool then.
// - No pool rebuild starts while a Scene to Image draws its nested scene, so
//   the buffer being drawn into cannot be released under it.
// - A handle id that does not fit its chunk is a short read (CHUNK_ERR_READ),
//   never bytes taken from the next chunk.
// - `get_info` without a nested scene answers an empty text and leaves the
//   shared buffer alone.
// - A pool side of 0 (or a negative scene size) stays 0; such a buffer cannot
//   be initialised, so its entry stays empty.
//
// Ownership: the pool owns its buffers (given back with `release`); objects
// own nothing but their name; the file handle belongs to the file list. Main
// thread only: the registry and the pool are unsynchronised.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "builtin/scene/scene_ids.h"
#include "document/image_importable.h"

class GraphicsDeviceBaseC;
class RenderBufferBaseC;
class SceneC;

namespace PluginClass {
class ClassDescC;
}

constexpr int32_t SCENE_TO_IMAGE_NO_BUFFER = -1;

class SceneToImageC : public ImageImportableC {
public:
    SceneToImageC();                                  // registered
    explicit SceneToImageC(EditableBlockC* liveObject); // undo copy, not registered
    ~SceneToImageC() override;                        // slot 4

    SceneToImageC* create() override;                                      // slot 0
    // Stores the flag and invalidates the pool.
    bool set_block_flag(bool value) override;                              // slot 2
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    const char* get_file_name() override;                                  // slot 16
    bool create_new(uint32_t value) override;                              // slot 18
    bool can_create_new() override;                                        // slot 20
    // Reason 1 rebuilds the pool when it is not valid.
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 21
    int32_t get_reference_file_count() override;                           // slot 23
    FileHandleC* get_reference_file(int32_t index) override;               // slot 24
    ClassIdentC get_class_id() override;                                   // slot 26
    const char* get_class_name() override;                                 // slot 27
    // "%d x %d" of the nested layout, in one buffer shared by all instances.
    const char* get_info() override;                                       // slot 28
    // Draws the nested scene at `time` into the object's pooled buffer.
    void evaluate(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 29
    int32_t get_duration(FrameTimeC* frameTime) override;                  // slot 30
    float get_start_label(FrameTimeC* frameTime) override;                 // slot 31
    // length * label factor / 256, truncated toward zero; 0 without a file.
    float get_end_label(FrameTimeC* frameTime) override;                   // slot 32
    ClassIdentC get_default_effect() override;                             // slot 33
    bool equals(ImportableC* other) override;                              // slot 34
    float get_width() override;                                            // slot 35
    float get_height() override;                                           // slot 36
    // The picture exists only on the graphics card: all 0 (null).
    int32_t get_data_width() override;                                     // slot 37
    int32_t get_data_height() override;                                    // slot 38
    int32_t get_data_pitch() override;                                     // slot 39
    int32_t get_data_bpp() override;                                       // slot 40
    void* get_data() override;                                             // slot 41
    // The pooled buffer's texture binding; nothing without a buffer.
    void bind_texture(DeviceBaseC* device, uint32_t flags) override;      // slot 42

    // The "Scene" file, and the nested scene when it is one (null otherwise).
    FileHandleC* get_file() const { return m_pHandle; }
    void set_file(FileHandleC* handle) { m_pHandle = handle; }
    SceneC* get_nested_scene() const;
    void set_name(const char* name) { m_sName = name ? name : ""; }
    // The name whole, NUL bytes included (get_file_name stops at the first).
    const std::string& get_name_text() const { return m_sName; }
    void set_name_text(std::string name) { m_sName = std::move(name); }
    int32_t get_buffer_index() const { return m_i32Buffer; }

    // The program-wide registry and pool, for tools and tests.
    static int32_t get_instance_count();
    static int32_t get_pool_size();
    // Null outside the pool; width and height may be null.
    static RenderBufferBaseC* get_pool_buffer(int32_t index, int32_t* width = nullptr, int32_t* height = nullptr);
    static bool is_pool_valid();
    // Rebuilds the pool when it is not valid (see above).
    static void rebuild_pool(DeviceSetC* devices);

private:
    // A buffer of that size that no drawing further up is using.
    static RenderBufferBaseC* spare_buffer(GraphicsDeviceBaseC* device, int32_t width, int32_t height);

    FileHandleC* m_pHandle = nullptr;
    std::string m_sName;
    int32_t m_i32Buffer = SCENE_TO_IMAGE_NO_BUFFER;
    bool m_bRegistered = false;
    // The spare last drawn into, or null; checked against the pool's spares
    // before use, so a released one is never bound.
    RenderBufferBaseC* m_pSpareDrawn = nullptr;
};

// Descriptor of "Scene to Image" (0, 12).
PluginClass::ClassDescC* scene_to_image_class_desc();
