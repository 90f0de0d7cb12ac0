// The driver's descriptor, identity and the program's device-library entry
// points; nothing here opens a window or calls OpenGL.
#include <gtest/gtest.h>

#include <cstring>

#include "classes/plugin_api.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_device_desc.h"
#include "gldevice/gl_draw_helper.h"
#include "gldevice/gl_viewport.h"
#include "gldevice/opengl_buffer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// A symbol as the running program exports it: from the dynamic loader's
// global scope on Linux; on Windows from the engine's DLL, the part of every
// program that carries the driver.
void* program_symbol(const char* name)
{
#ifdef _WIN32
    HMODULE engine = nullptr;
    // The descriptor's address lies inside the engine's DLL, which is how its module is found
    // without knowing a file name. The reference count is left unchanged, so there is nothing to
    // free afterwards.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(get_gl_device_desc()), &engine))
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(engine, name));
#else
    // RTLD_DEFAULT finds only dynamically exported symbols; a function merely linked into the
    // program would give a null pointer here.
    return dlsym(RTLD_DEFAULT, name);
#endif
}

// The descriptor's fixed values are in tests/classes/builtin_classes_test.cpp.
TEST(DeviceIdentityTest, DescriptorCreatesADriverWithoutAWindow)
{
    SharedBlockC* made = get_gl_device_desc()->create();
    // create returns the general base type, so the checked cast proves that the object really is
    // the OpenGL driver.
    GLDeviceC* device = dynamic_cast<GLDeviceC*>(made);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_window(), nullptr);
    made->release();
}

TEST(DeviceIdentityTest, DriverAndInterfacesIdentifyThemselves)
{
    GLDeviceC device;
    EXPECT_EQ(device.get_super_class_id(), FamilyIdentC(FAMILY_GRAPHICS_DEVICE));
    EXPECT_EQ(device.get_class_id(), CLASSID_OPENGL_DEVICE);
    EXPECT_STREQ(device.get_class_name(), "OpenGL Device Driver");
    EXPECT_TRUE(device.is_device());
    // A driver reports state 0 even without a window, unlike a buffer, which reports 1 until init
    // succeeds.
    EXPECT_EQ(device.get_state(), 0);
    EXPECT_EQ(device.save(nullptr), 0);
    EXPECT_EQ(device.load(nullptr), 0);
    EXPECT_EQ(device.get_mode(), 0);
    EXPECT_EQ(device.get_surface(), nullptr);
    EXPECT_EQ(device.get_gl_context(), nullptr);

    DeviceBaseC* view = device.get_interface(FAMILY_VIEWPORT);
    DeviceBaseC* draw = device.get_interface(FAMILY_GUI_DRAW);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(view, device.get_view());
    // Buffers come from create_buffer and not from get_interface.
    EXPECT_EQ(device.get_interface(FAMILY_BUFFER), nullptr);
    EXPECT_EQ(device.get_interface(FAMILY_GRAPHICS_DEVICE), nullptr);

    // One row holds an object with the identity it must report, so the viewport, the drawing
    // helper and the buffer go through the same checks.
    struct IdentityC {
        DeviceBaseC* m_pObject;
        uint32_t m_ui32Family;
        ClassIdentC m_rClass;
        const char* m_pName;
    };
    // Making a buffer needs no open window; only init does.
    RenderBufferBaseC* buffer = device.create_buffer();
    const IdentityC cases[] = {
        {view, FAMILY_VIEWPORT, CLASSID_OPENGL_VIEWPORT, "OpenGL Viewport"},
        {draw, FAMILY_GUI_DRAW, CLASSID_OPENGL_GUIDRAW, "OpenGL GUIDI"},
        {buffer, FAMILY_BUFFER, CLASSID_OPENGL_BUFFER, "OpenGLBuffer"},
    };
    for (const IdentityC& c : cases) {
        EXPECT_EQ(c.m_pObject->get_super_class_id(), FamilyIdentC(c.m_ui32Family)) << c.m_pName;
        EXPECT_EQ(c.m_pObject->get_class_id(), c.m_rClass) << c.m_pName;
        EXPECT_STREQ(c.m_pObject->get_class_name(), c.m_pName);
        EXPECT_FALSE(c.m_pObject->is_device()) << c.m_pName;
        EXPECT_EQ(c.m_pObject->save(nullptr), 0) << c.m_pName;
        EXPECT_EQ(c.m_pObject->load(nullptr), 0) << c.m_pName;
        // create called on any of these objects yields a new one of the same class. The twin is
        // owned by the caller and is compared by class name.
        SharedBlockC* twin = c.m_pObject->create();
        EXPECT_STREQ(static_cast<DeviceBaseC*>(twin)->get_class_name(), c.m_pName);
        twin->release();
    }
    // A buffer is not initialised until init succeeds, and only hands out its viewport.
    EXPECT_EQ(buffer->get_state(), 1);
    ASSERT_NE(buffer->get_interface(FAMILY_VIEWPORT), nullptr);
    // The buffer's viewport is its own object, not the one belonging to the device.
    EXPECT_NE(buffer->get_interface(FAMILY_VIEWPORT), view);
    EXPECT_EQ(buffer->get_interface(FAMILY_GUI_DRAW), nullptr);
    EXPECT_EQ(draw->get_interface(FAMILY_VIEWPORT), nullptr);
    // The device is a local variable, so the buffer has to be released before the test's end
    // destroys it.
    buffer->release();
}

TEST(DeviceIdentityTest, ProgramExportsTheDeviceLibraryEntryPoints)
{
    // Both the decorated and the plain names resolve in the running program.
    for (const char* name : {PLUGIN_DECORATED_COUNT, PLUGIN_DECORATED_VERSION, PLUGIN_DECORATED_NAME,
                             PLUGIN_DECORATED_CLASSDESC, PLUGIN_PLAIN_COUNT, PLUGIN_PLAIN_VERSION,
                             PLUGIN_PLAIN_NAME, PLUGIN_PLAIN_CLASSDESC})
        EXPECT_NE(program_symbol(name), nullptr) << name;

    // Two functions are fetched by decorated name and two by plain name, so both spellings are
    // called as well as found.
    auto count = reinterpret_cast<PluginCountF>(program_symbol(PLUGIN_DECORATED_COUNT));
    auto version = reinterpret_cast<PluginVersionF>(program_symbol(PLUGIN_PLAIN_VERSION));
    auto dllName = reinterpret_cast<PluginNameF>(program_symbol(PLUGIN_DECORATED_NAME));
    auto classDesc = reinterpret_cast<PluginClassDescF>(program_symbol(PLUGIN_PLAIN_CLASSDESC));
    // The calls below go through these pointers, so a missing one has to stop the test here.
    ASSERT_TRUE(count && version && dllName && classDesc);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(version(), 7);
    // Only the start is compared because the name goes on with further text, in which the rights
    // line is looked for next.
    const char* prefix = "opengldevice.dll - OpenGL Device Driver";
    EXPECT_EQ(std::strncmp(dllName(), prefix, std::strlen(prefix)), 0) << dllName();
    EXPECT_NE(std::strstr(dllName(), zx::BUILD_RIGHTS), nullptr);
    EXPECT_EQ(classDesc(0), get_gl_device_desc());
    // With a count of 1, index 0 is the only valid one. Indices past the end and below zero must
    // give a null pointer.
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
}

} // namespace
