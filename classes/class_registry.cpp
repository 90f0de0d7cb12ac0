// The class table and the plug-in folder scan. The scan changes the
// process's current folder for its duration (main thread, start-up only)
// and always puts the previous one back.
#include "classes/class_registry.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "classes/dll_interface.h"
#include "foundation/debug_sink.h"
#include "foundation/file_path.h"
#include "foundation/library_names.h"

namespace {
constexpr const char* INTERNAL_LIBRARY_NAME = "<internal>";

// Names in the current folder that end in the plug-in extension, sorted so
// that the first of two libraries with the same class id is predictable.
std::vector<std::string> list_plugin_files()
{
    // The names carry no folder, so they mean something only while the scanned folder is the
    // current one.
    std::vector<std::string> names;
    std::error_code ec;
    // A failure to open or advance sets ec and ends the loop without throwing; names gathered so
    // far are still returned.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = zx::path_text(it->path().filename());
        if (zx::has_library_suffix(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

ClassRegistryC::ClassRegistryC() = default;

ClassRegistryC::~ClassRegistryC()
{
    // Deleting a library unloads the code its descriptors live in, so the entries in m_rClasses
    // must not be called from here on; they are only dropped.
    for (DllInterfaceC* library : m_rLibraries)
        delete library;
    m_rLibraries.clear();
    m_rClasses.clear();
}

void ClassRegistryC::load_plugins(const char* folderName)
{
    load_plugin_folder(folderName, [](const std::string&) { return true; });
}

void ClassRegistryC::load_plugin_folder(const char* folderName, const std::function<bool(const std::string&)>& accept)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Read before the folder changes. If it cannot be read, remembered stays false and nothing is
    // restored at the end.
    const fs::path previous = fs::current_path(ec);
    const bool remembered = !ec;

    if (folderName && *folderName) {
        fs::current_path(zx::file_path(folderName), ec);
        if (!ec) {
            // The list is complete before the first library loads, so files that a library's
            // start-up code adds to the folder are not picked up.
            for (const std::string& name : list_plugin_files()) {
                if (!accept(name))
                    continue;
                zx::debug_printf("Loading plugin %s...\n", name.c_str());
                // Held by unique_ptr so that each continue below unloads the library; up to the
                // version check none of its descriptors is in the table yet.
                auto library = std::make_unique<DllInterfaceC>();
                if (!library->load_library(name.c_str())) {
                    zx::debug_output("Failed.\n");
                    continue;
                }
                const int32_t version = library->get_api_version();
                // The major number is in the upper 16 bits, the minor in the lower: 0x00020005
                // prints as 2.5.
                zx::debug_printf("API version: %d.%d\n", version >> 16, version & 0xFFFF);
                // The whole value must match, so a library that differs only in the minor number
                // is refused too.
                if (version != PLUGIN_API_VERSION) {
                    zx::debug_output("Failed.\n");
                    continue;
                }
                zx::debug_printf("%d classes\n", library->get_classdesc_count());
                // The count is asked again at every step, as libraries expect.
                for (int32_t i = 0; i < library->get_classdesc_count(); ++i) {
                    PluginClass::ClassDescC* desc = library->get_classdesc(i);
                    if (!desc)
                        continue;
                    const char* className = desc->get_name();
                    zx::debug_printf(" * %s\n", className ? className : "");
                    register_library_class(desc, name);
                }
                // From here the registry keeps the library loaded, which the descriptors just
                // registered depend on. A library that offered no classes is kept as well.
                add_library(library.release());
            }
        }
    }
    if (remembered)
        fs::current_path(previous, ec);
}

void ClassRegistryC::register_class(PluginClass::ClassDescC* desc)
{
    register_library_class(desc, INTERNAL_LIBRARY_NAME);
}

void ClassRegistryC::register_library_class(PluginClass::ClassDescC* desc, const std::string& libraryName)
{
    // A null descriptor could never answer a lookup; it is not kept.
    if (desc)
        m_rClasses.push_back({desc, libraryName});
}

void ClassRegistryC::add_library(DllInterfaceC* library)
{
    if (library)
        m_rLibraries.push_back(library);
}

SharedBlockC* ClassRegistryC::create_instance(const ClassIdentC& id)
{
    PluginClass::ClassDescC* desc = find_classdesc(id);
    return desc ? desc->create() : nullptr;
}

int32_t ClassRegistryC::get_class_count() { return static_cast<int32_t>(m_rClasses.size()); }

PluginClass::ClassDescC* ClassRegistryC::find_classdesc(const ClassIdentC& id)
{
    // Scans in registration order, so a later entry with the same id is hidden here but still
    // counted and reachable by index.
    for (const EntryC& entry : m_rClasses) {
        if (entry.m_pDesc->get_class_id() == id)
            return entry.m_pDesc;
    }
    return nullptr;
}

PluginClass::ClassDescC* ClassRegistryC::get_classdesc_by_index(uint32_t index)
{
    // The index is unsigned, so a caller's -1 arrives as 4294967295 and gives null like any other
    // index past the end.
    return index < m_rClasses.size() ? m_rClasses[index].m_pDesc : nullptr;
}

const char* ClassRegistryC::get_library_name(uint32_t index)
{
    // The text belongs to the table entry; registering another class may move the entries, so
    // don't hold the pointer across that.
    return index < m_rClasses.size() ? m_rClasses[index].m_sLibraryName.c_str() : nullptr;
}
