// The zug effect library: its class descriptors and the four entry points.
// Built as zug.so against the engine's public headers only; the engine's
// code it calls is resolved from the program that loads it.
#include "classes/plugin_api.h"
#include "foundation/shared_block.h"
#include "flash_effect.h"
#include "grid_map.h"
#include "starfield_effect.h"

namespace {

// Describes one class to the host and creates its objects: T settles what create builds, and the
// constructor's arguments answer most other questions. The texts are kept as bare pointers, so
// they must outlive the descriptor, as the string literals passed below do.
template <class T>
class ZugDescC : public PluginClass::ClassDescC {
public:
    ZugDescC(int32_t type, ClassIdentC id, uint32_t family, const char* name, const char* description,
             const char* help)
        : m_i32Type(type), m_rId(id), m_ui32Family(family), m_pName(name), m_pDescription(description),
          m_pHelp(help)
    {
    }
    // T needs a default constructor and SharedBlockC as a base. The descriptor keeps no pointer to
    // the new object, so its lifetime is up to the caller.
    SharedBlockC* create() override { return new T(); }
    int32_t get_class_type() override { return m_i32Type; }
    ClassIdentC get_class_id() override { return m_rId; }
    FamilyIdentC get_super_class_id() override { return m_ui32Family; }
    const char* get_name() override { return m_pName; }
    const char* get_description() override { return m_pDescription; }
    const char* get_author() override { return zx::BUILD_AUTHOR; }
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; }
    const char* get_web_address() override { return zx::BUILD_WEB; }
    const char* get_help_file() override { return m_pHelp; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    // Derived from the type alone: an effect asks for one device, the importer for none.
    int32_t get_required_device_count() override { return m_i32Type == PluginClass::CLASS_TYPE_EFFECT ? 1 : 0; }
    const ClassIdentC* get_required_device(int32_t index) override
    {
        // The ids are static because their addresses are returned. An index out of range yields
        // the address of the null id, not a null pointer: the flash effect gives s_rDevice for
        // index 0 and s_rNull for index 1, the grid map s_rNull for both.
        static const ClassIdentC s_rDevice{0, 10000};
        static const ClassIdentC s_rNull{0, 0};
        return index == 0 && get_required_device_count() == 1 ? &s_rDevice : &s_rNull;
    }

private:
    int32_t m_i32Type;
    ClassIdentC m_rId;
    uint32_t m_ui32Family;
    const char* m_pName;
    const char* m_pDescription;
    const char* m_pHelp;
};

// T, the type and the class id have to agree in each of these definitions, since the compiler does
// not compare the id with the one T itself returns.
ZugDescC<ZugGridMapC> g_rGridMapDesc(PluginClass::CLASS_TYPE_IMPORTER, CLASSID_ZUG_GRID_MAP, FAMILY_IMAGE_MAP,
                                     "Zug Grid Map", "A picture split into a grid of named cells",
                                     "res://zug_gridmap.html");
ZugDescC<ZugFlashC> g_rFlashDesc(PluginClass::CLASS_TYPE_EFFECT, CLASSID_ZUG_FLASH, FAMILY_EFFECT, "Zug Flash",
                                 "Fills the layout with an animated colour: fades and flashes",
                                 "res://zug_flash.html");
ZugDescC<ZugStarfieldC> g_rStarfieldDesc(PluginClass::CLASS_TYPE_EFFECT, CLASSID_ZUG_STARFIELD, FAMILY_EFFECT,
                                         "Zug Starfield", "Stars streaming toward the viewer",
                                         "res://zug_starfield.html");

// The position here is the index zug_desc takes. A new class needs its own entry; DESC_COUNT then
// follows from the array's size.
PluginClass::ClassDescC* const g_rDescs[] = {&g_rGridMapDesc, &g_rFlashDesc, &g_rStarfieldDesc};
constexpr int32_t DESC_COUNT = static_cast<int32_t>(sizeof g_rDescs / sizeof g_rDescs[0]);

int32_t zug_count() { return DESC_COUNT; }
// The constant comes from the header this library was compiled with, so it tells the library's
// interface version, not that of the loading program.
int32_t zug_version() { return PLUGIN_API_VERSION; }
const char* zug_name() { return "zug.so - Zug effects - Copyright (c) 2026 The Zorbanex Player team"; }
PluginClass::ClassDescC* zug_desc(int32_t index)
{
    // With three descriptors, indices 0 to 2 are answered and others give null.
    return index >= 0 && index < DESC_COUNT ? g_rDescs[index] : nullptr;
}

} // namespace

// Stands outside the unnamed namespace, whose functions have internal linkage and cannot be found
// by name from outside.
ZX_PLUGIN_ENTRY_POINTS(zug_count, zug_version, zug_name, zug_desc)
