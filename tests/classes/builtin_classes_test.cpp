// Every class built into the program, as one table: the built-in table
// (the OpenGL driver, "R-Odava", "JPG Image ") and the Scene plug-in's
// table that PlayerC::init registers after it ("Scene", "Scene to Image",
// "Scene Effect"). What each descriptor answers, what it creates, and that
// the registry files it as an internal class.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builtin/image/jpg_image.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_plugin.h"
#include "builtin/scene/scene_to_image.h"
#include "classes/class_registry.h"
#include "document/effect.h"
#include "document/importable.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_device_desc.h"
#include "player/builtin_classes.h"

namespace {

// One row of expected answers. The tests below all loop over the same rows, so a new built-in
// class needs one new row in its place in the registration order, and no new test.
struct BuiltinClassC {
    PluginClass::ClassDescC* m_pDesc;
    int32_t m_i32Type;
    ClassIdentC m_rId;
    uint32_t m_ui32Family;
    const char* m_pName;
    const char* m_pDescription;
    const char* m_pHelpFile;
    std::vector<std::string> m_rExtensions;
    std::vector<ClassIdentC> m_rRequiredDevices;
    // What `create` makes: its class name and whether it is the class's own type.
    const char* m_pObjectName;
    // A plain function pointer, filled with an instance of is_a, lets rows for different C++ types
    // stand in one table.
    bool (*m_pIsItsClass)(SharedBlockC* object);
};

// dynamic_cast gives null for an object of another type, so a descriptor that creates the wrong
// class is noticed even if that object answers the right names. An object of a derived class would
// pass as well.
template <class T>
bool is_a(SharedBlockC* object)
{
    return dynamic_cast<T*>(object) != nullptr;
}

// In registration order: the built-in table, then the Scene plug-in's.
std::vector<BuiltinClassC> builtin_classes()
{
    // The two rows that need a device both name the OpenGL driver; the others have an empty list.
    const ClassIdentC opengl = CLASSID_OPENGL_DEVICE;
    return {
        {get_gl_device_desc(), 3, ClassIdentC(0, 10000), 0x03000001, "OpenGL Device Driver", "OpenGL Device Driver",
         "res://OpenGLDeviceHelp.html", {}, {}, "OpenGL Device Driver", is_a<GLDeviceC>},
        {ximage_class_desc(), 1, ClassIdentC(0x18DA039D, 0xA74B471F), FAMILY_EFFECT, "R-Odava", "R-Odava effect",
         "res://img_help.html", {}, {opengl}, "R-Odava", is_a<XImageEffectC>},
        {jpg_image_class_desc(), 2, ClassIdentC(0x12C4AA04, 0xEA423B33), 0x2000001, "JPG Image ",
         "Importer for JPG and JPEG-2000 images", "res://jp2help.html", {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"},
         {opengl}, "JPG Image", is_a<JPGImageC>},
        {scene_import_class_desc(), 5, CLASSID_SCENE, 0x2000000, "Scene", "Scene", "int://SceneImport.html", {}, {},
         "Scene", is_a<SceneImportC>},
        {scene_to_image_class_desc(), 4, ClassIdentC(0, 12), FAMILY_IMAGE, "Scene to Image", "Scene to Image",
         "int://SceneToImageImport.html", {}, {}, "Scene to Image", is_a<SceneToImageC>},
        {scene_effect_class_desc(), 1, CLASSID_SCENE_EFFECT, 0x1000000, "Scene Effect", "Scene Effect",
         "int://SceneEffect.html", {}, {}, "Scene Effect", is_a<SceneEffectC>},
    };
}

// Devices, effects and importables each answer these questions through their own base, so the
// answers are gathered here in one form. The name is a std::string so that comparing it with the
// table compares the text and not the pointers.
struct IdentityC {
    ClassIdentC m_rId;
    FamilyIdentC m_rFamily;
    std::string m_sName;
};

// The identity an object answers through the base of its kind.
std::optional<IdentityC> identity_of(SharedBlockC* object)
{
    // The bases are tried one after the other and the first that fits answers. An object of none
    // of the three kinds gives an empty result, which the calling test treats as a failure.
    if (auto* device = dynamic_cast<DeviceBaseC*>(object))
        return IdentityC{device->get_class_id(), device->get_super_class_id(), device->get_class_name()};
    if (auto* effect = dynamic_cast<EffectC*>(object))
        return IdentityC{effect->get_class_id(), effect->get_super_class_id(), effect->get_class_name()};
    if (auto* importable = dynamic_cast<ImportableC*>(object))
        return IdentityC{importable->get_class_id(), importable->get_super_class_id(), importable->get_class_name()};
    return std::nullopt;
}

TEST(BuiltinClasses, TheTablesHoldEveryClassInOrder)
{
    const std::vector<BuiltinClassC> classes = builtin_classes();
    std::vector<PluginClass::ClassDescC*> registered;
    // Both tables are joined in the order the program registers them, so position i here must be
    // row i of the expected table.
    for (int32_t i = 0; i < zx::builtin_class_count(); ++i)
        registered.push_back(zx::builtin_class(i));
    for (int32_t i = 0; i < zx::scene_plugin_class_count(); ++i)
        registered.push_back(zx::scene_plugin_class(i));
    // An assert, because the loop below indexes both lists with the same i and may not run past
    // the shorter one.
    ASSERT_EQ(registered.size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(registered[i], classes[i].m_pDesc) << classes[i].m_pName;
    // The first index on either side of the table, -1 and the count itself, must answer null
    // instead of reading outside it.
    for (int32_t outside : {-1, zx::builtin_class_count()})
        EXPECT_EQ(zx::builtin_class(outside), nullptr) << outside;
    for (int32_t outside : {-1, zx::scene_plugin_class_count()})
        EXPECT_EQ(zx::scene_plugin_class(outside), nullptr) << outside;
}

TEST(BuiltinClasses, DescriptorsAnswerTheirFixedValues)
{
    for (const BuiltinClassC& c : builtin_classes()) {
        // Adds the class name to every failure message in this pass; without it a failed line
        // would not tell which row it belongs to.
        SCOPED_TRACE(c.m_pName);
        PluginClass::ClassDescC* d = c.m_pDesc;
        EXPECT_EQ(d->get_class_type(), c.m_i32Type);
        EXPECT_EQ(d->get_class_id(), c.m_rId);
        EXPECT_EQ(d->get_super_class_id(), FamilyIdentC(c.m_ui32Family));
        EXPECT_STREQ(d->get_name(), c.m_pName);
        EXPECT_STREQ(d->get_description(), c.m_pDescription);
        EXPECT_STREQ(d->get_help_file(), c.m_pHelpFile);
        // These three answers are the same for every class and come from the build constants, so
        // they have no column in the table.
        EXPECT_STREQ(d->get_author(), zx::BUILD_AUTHOR);
        EXPECT_STREQ(d->get_rights_notice(), zx::BUILD_RIGHTS);
        EXPECT_STREQ(d->get_web_address(), zx::BUILD_WEB);

        // Each list from one before its start to one past its end.
        const auto extensions = static_cast<int32_t>(c.m_rExtensions.size());
        ASSERT_EQ(d->get_extension_count(), extensions);
        // For the JPG class with six extensions, i runs from -1 to 6: 0 to 5 must match the row,
        // -1 and 6 must be null. For an empty list only -1 and 0 are asked, and both are null.
        for (int32_t i = -1; i <= extensions; ++i) {
            if (i >= 0 && i < extensions) {
                EXPECT_STREQ(d->get_extension(i), c.m_rExtensions[size_t(i)].c_str()) << i;
            } else {
                EXPECT_EQ(d->get_extension(i), nullptr) << i;
            }
        }
        const auto devices = static_cast<int32_t>(c.m_rRequiredDevices.size());
        ASSERT_EQ(d->get_required_device_count(), devices);
        for (int32_t i = -1; i <= devices; ++i) {
            // This list ends differently from the extensions: outside its range the descriptor
            // returns a pointer to the null id and not a null pointer. With one required device,
            // index 0 gives the driver's id and -1 and 1 give CLASSID_NULL.
            const ClassIdentC expected = i >= 0 && i < devices ? c.m_rRequiredDevices[size_t(i)] : CLASSID_NULL;
            // An assert, since the next line reads through the pointer.
            ASSERT_NE(d->get_required_device(i), nullptr) << i;
            EXPECT_EQ(*d->get_required_device(i), expected) << i;
        }
    }
}

TEST(BuiltinClasses, DescriptorsCreateObjectsOfTheirClass)
{
    for (const BuiltinClassC& c : builtin_classes()) {
        SCOPED_TRACE(c.m_pName);
        // create hands over ownership, so the object is released at the end of each pass.
        SharedBlockC* object = c.m_pDesc->create();
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(c.m_pIsItsClass(object));
        const std::optional<IdentityC> identity = identity_of(object);
        // The optional is read right below, so an object of unknown kind has to end the test here.
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->m_rId, c.m_rId);
        EXPECT_EQ(identity->m_rFamily, FamilyIdentC(c.m_ui32Family));
        // Compared with a column of its own because the two names can differ: the JPG descriptor
        // says "JPG Image " with a space at the end, its objects say "JPG Image" without one.
        EXPECT_EQ(identity->m_sName, c.m_pObjectName);
        object->release();
    }
}

TEST(BuiltinClasses, RegisteredAsInternalClassesInTableOrder)
{
    // A registry of its own, filled in the same two steps as in the program: the built-in table
    // first, then the plug-in's classes one by one.
    ClassRegistryC registry;
    zx::register_builtin_classes(registry);
    for (int32_t i = 0; i < zx::scene_plugin_class_count(); ++i)
        registry.register_class(zx::scene_plugin_class(i));
    const std::vector<BuiltinClassC> classes = builtin_classes();
    ASSERT_EQ(registry.get_class_count(), static_cast<int32_t>(classes.size()));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(classes[i].m_pName);
        EXPECT_EQ(registry.get_classdesc_by_index(uint32_t(i)), classes[i].m_pDesc);
        // The lookup returns the first entry with a matching id, so this also shows that the ids
        // are distinct: of two rows sharing an id, the later one would get the earlier descriptor
        // back.
        EXPECT_EQ(registry.find_classdesc(classes[i].m_rId), classes[i].m_pDesc);
        // Classes added without a library are filed under this fixed name.
        EXPECT_STREQ(registry.get_library_name(uint32_t(i)), "<internal>");
    }
}

} // namespace
