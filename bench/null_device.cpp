/*
 * Gives the player a descriptor to register, whose create() makes graphics devices that accept
 * each call and do no drawing. Descriptor and device return the same class id and the same name
 * text, so the two must be changed together. Setup calls report success, while calls that would
 * hand out a window or buffer return null.
 */
#include "bench/null_device.h"

#include "device/graphics_device_base.h"

namespace zxbench {

namespace {

class NullDeviceC : public GraphicsDeviceBaseC {
public:
    DeviceBaseC* create() override { return new NullDeviceC(); }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    // Returns 0 without writing to the chunk writer; load below likewise reads nothing, so a
    // device chunk's contents have no effect on this object.
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    // Ignores the window handles, size and mode and reports success, so no window or OpenGL
    // context is needed.
    bool init_device(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, DeviceNotifyC*) override
    {
        return true;
    }
    void close_device() override {}
    void flip() override {}
    void activate() override {}
    DeviceWindowC* get_window() override { return nullptr; }
    bool configure() override { return true; }
    bool set_fullscreen(int32_t, int32_t, int32_t) override { return true; }
    bool set_windowed() override { return true; }
    void clear(uint32_t, const ColorC*, float, int32_t) override {}
    void begin_draw() override {}
    void end_draw() override {}
    void push_state() override {}
    void pop_state() override {}
    void set_size(int32_t, int32_t, int32_t, int32_t) override {}
    // There is no buffer behind this device, so code that draws through it must cope with null
    // here.
    RenderBufferBaseC* create_buffer() override { return nullptr; }
    RenderBufferBaseC* set_render_target(RenderBufferBaseC*) override { return nullptr; }
};

class NullDeviceDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new NullDeviceC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_DEVICE; }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }
    FamilyIdentC get_super_class_id() override { return FAMILY_GRAPHICS_DEVICE; }
    const char* get_name() override { return "OpenGL Device Driver"; }
    const char* get_description() override { return "bench device"; }
    const char* get_author() override { return ""; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

PluginClass::ClassDescC* null_device_desc()
{
    // Built on the first call and shared by later ones. The caller gets a pointer to a static
    // object and must not delete it.
    static NullDeviceDescC s_rDesc;
    return &s_rDesc;
}

} // namespace zxbench
