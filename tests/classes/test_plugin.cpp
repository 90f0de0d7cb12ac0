// A plug-in library for the loader tests, built as a separate shared library
// against the public headers only, in several variants chosen by macros:
//   ZX_TEST_PLUGIN_TAG       text appended to the class names
//   ZX_TEST_PLUGIN_VERSION   what get_api_version answers
//   ZX_TEST_PLUGIN_TABLE     descriptor table: 1 = two classes, 0 = none,
//                            2 = three entries with a null in the middle,
//                            3 = twins of a built-in class ("R-Odava") and
//                            of a Scene plug-in class ("Scene Effect"), for
//                            the order of registration
//   ZX_TEST_PLUGIN_EXPORTS   1 both name sets, 2 decorated only, 3 plain only,
//                            4 decorated right with a plain version decoy,
//                            5 plain names without the one named by
//                            ZX_TEST_PLUGIN_OMIT (1 count, 2 version,
//                            3 name, 4 descriptor)
// Its "Probe Device" loads and saves itself through the engine's reader and
// writer, reached only through their slot tables.
#include <cstdint>
#include <string>

#include "classes/class_desc.h"
#include "classes/plugin_api.h"
#include "device/device_base.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

#ifndef ZX_TEST_PLUGIN_VERSION
#define ZX_TEST_PLUGIN_VERSION PLUGIN_API_VERSION
#endif
#ifndef ZX_TEST_PLUGIN_TABLE
#define ZX_TEST_PLUGIN_TABLE 1
#endif
#ifndef ZX_TEST_PLUGIN_EXPORTS
#define ZX_TEST_PLUGIN_EXPORTS 1
#endif
#ifndef ZX_TEST_PLUGIN_OMIT
#define ZX_TEST_PLUGIN_OMIT 0
#endif

namespace {

constexpr uint32_t PROBE_WORD_A = 0x7E570000;
constexpr uint32_t PROBE_FAMILY = 0x7E57F000;
constexpr uint32_t PROBE_CHUNK = 0x7E57;

// Objects of this library alive right now; their destructors run here.
int32_t g_i32Live = 0;

class ProbeDeviceC : public DeviceBaseC {
public:
    // The state starts as the number of probes alive, this one included.
    ProbeDeviceC() { set_state(++g_i32Live); }
    ~ProbeDeviceC() override { --g_i32Live; }

    DeviceBaseC* create() override { return new ProbeDeviceC; }
    FamilyIdentC get_super_class_id() override { return PROBE_FAMILY; }
    ClassIdentC get_class_id() override { return {PROBE_WORD_A, 1}; }
    const char* get_class_name() override { return "Probe Device " ZX_TEST_PLUGIN_TAG; }

    int32_t save(ChunkWriterC* writer) override
    {
        const int32_t state = get_state();
        int32_t status = writer->start_chunk(PROBE_CHUNK, 1);
        if (status == CHUNK_OK)
            status = writer->write(&state, 4);
        if (status == CHUNK_OK)
            status = writer->write_text(get_class_name());
        if (status == CHUNK_OK)
            status = writer->complete_chunk();
        return status;
    }

    int32_t load(ChunkReaderC* reader) override
    {
        int32_t status = reader->next_chunk();
        if (status != CHUNK_OK)
            return status;
        if (reader->get_chunk_id() != PROBE_CHUNK)
            return CHUNK_ERR_FORMAT;
        int32_t state = 0;
        std::string name;
        status = reader->read(&state, 4);
        if (status == CHUNK_OK)
            status = reader->read_text(name);
        if (status != CHUNK_OK)
            return status;
        if (name != get_class_name())
            return CHUNK_ERR_FORMAT;
        set_state(state);
        return reader->exit_chunk();
    }
};

class ProbeBlockC : public SharedBlockC {
public:
    ProbeBlockC() { ++g_i32Live; }
    ~ProbeBlockC() override { --g_i32Live; }
    SharedBlockC* create() override { return new ProbeBlockC; }
};

class ProbeDescC : public PluginClass::ClassDescC {
public:
    ProbeDescC(uint32_t wordB, const char* name) : ProbeDescC(ClassIdentC(PROBE_WORD_A, wordB), name) {}
    ProbeDescC(ClassIdentC id, const char* name) : m_rId(id), m_pName(name) {}

    SharedBlockC* create() override
    {
        if (is_device())
            return new ProbeDeviceC;
        return new ProbeBlockC;
    }
    int32_t get_class_type() override { return is_device() ? PluginClass::CLASS_TYPE_DEVICE : PluginClass::CLASS_TYPE_EFFECT; }
    ClassIdentC get_class_id() override { return m_rId; }
    FamilyIdentC get_super_class_id() override { return PROBE_FAMILY; }
    const char* get_name() override { return m_pName; }
    const char* get_description() override { return "Probe class of the loader tests"; }
    const char* get_author() override { return "loader tests"; }
    const char* get_rights_notice() override { return "none"; }
    const char* get_web_address() override { return "https://zorbanex.invalid/probe"; }
    const char* get_help_file() override { return "res://ProbeHelp.html"; }
    int32_t get_extension_count() override { return 1; }
    const char* get_extension(int32_t index) override { return index == 0 ? "prb" : nullptr; }
    int32_t get_required_device_count() override { return 1; }
    const ClassIdentC* get_required_device(int32_t index) override { return index == 0 ? &CLASSID_OPENGL_DEVICE : &CLASSID_NULL; }

private:
    bool is_device() const { return m_rId == ClassIdentC(PROBE_WORD_A, 1); }

    ClassIdentC m_rId;
    const char* m_pName;
};

ProbeDescC g_rDeviceDesc(1, "Probe Device " ZX_TEST_PLUGIN_TAG);
ProbeDescC g_rBlockDesc(2, "Probe Block " ZX_TEST_PLUGIN_TAG);
#if ZX_TEST_PLUGIN_TABLE == 3
// The ids of "R-Odava" and "Scene Effect", as a third party might reuse them.
ProbeDescC g_rBuiltinTwinDesc(ClassIdentC(0x18DA039D, 0xA74B471F), "R-Odava twin " ZX_TEST_PLUGIN_TAG);
ProbeDescC g_rSceneTwinDesc(ClassIdentC(0, 10), "Scene Effect twin " ZX_TEST_PLUGIN_TAG);
#endif

#if ZX_TEST_PLUGIN_TABLE == 1
PluginClass::ClassDescC* const g_rTable[] = {&g_rDeviceDesc, &g_rBlockDesc};
#elif ZX_TEST_PLUGIN_TABLE == 2
PluginClass::ClassDescC* const g_rTable[] = {&g_rDeviceDesc, nullptr, &g_rBlockDesc};
#elif ZX_TEST_PLUGIN_TABLE == 3
PluginClass::ClassDescC* const g_rTable[] = {&g_rBuiltinTwinDesc, &g_rSceneTwinDesc};
#else
PluginClass::ClassDescC* const g_rTable[] = {nullptr};
#endif
constexpr int32_t TABLE_COUNT = ZX_TEST_PLUGIN_TABLE == 0 ? 0 : static_cast<int32_t>(sizeof g_rTable / sizeof g_rTable[0]);

[[maybe_unused]] int32_t plugin_count() { return TABLE_COUNT; }
[[maybe_unused]] int32_t plugin_version() { return ZX_TEST_PLUGIN_VERSION; }
[[maybe_unused]] int32_t plugin_decoy_version() { return 6; }
[[maybe_unused]] const char* plugin_name() { return "test plug-in " ZX_TEST_PLUGIN_TAG " (probe classes) by the loader tests"; }
[[maybe_unused]] PluginClass::ClassDescC* plugin_desc(int32_t index) { return index >= 0 && index < TABLE_COUNT ? g_rTable[index] : nullptr; }

} // namespace

#if ZX_TEST_PLUGIN_EXPORTS == 1
ZX_PLUGIN_ENTRY_POINTS(plugin_count, plugin_version, plugin_name, plugin_desc)
#elif ZX_TEST_PLUGIN_EXPORTS == 2
ZX_PLUGIN_DECORATED_ENTRY_POINTS(plugin_count, plugin_version, plugin_name, plugin_desc)
#elif ZX_TEST_PLUGIN_EXPORTS == 3
ZX_PLUGIN_PLAIN_ENTRY_POINTS(plugin_count, plugin_version, plugin_name, plugin_desc)
#elif ZX_TEST_PLUGIN_EXPORTS == 4
ZX_PLUGIN_DECORATED_ENTRY_POINTS(plugin_count, plugin_version, plugin_name, plugin_desc)
ZX_PLUGIN_PLAIN_ENTRY_POINTS(plugin_count, plugin_decoy_version, plugin_name, plugin_desc)
#elif ZX_TEST_PLUGIN_EXPORTS == 5
extern "C" {
#if ZX_TEST_PLUGIN_OMIT != 1
ZX_PLUGIN_EXPORT int32_t get_classdesc_count() { return plugin_count(); }
#endif
#if ZX_TEST_PLUGIN_OMIT != 2
ZX_PLUGIN_EXPORT int32_t get_api_version() { return plugin_version(); }
#endif
#if ZX_TEST_PLUGIN_OMIT != 3
ZX_PLUGIN_EXPORT const char* get_dll_name() { return plugin_name(); }
#endif
#if ZX_TEST_PLUGIN_OMIT != 4
ZX_PLUGIN_EXPORT PluginClass::ClassDescC* get_classdesc(int32_t index) { return plugin_desc(index); }
#endif
}
#endif
