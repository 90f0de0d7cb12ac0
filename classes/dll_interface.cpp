// Entry-point lookup of one plug-in library, decorated names first.
#include "classes/dll_interface.h"

#include "foundation/debug_sink.h"

namespace {
// Converts a symbol address to the entry point's function type.
template <class FunctionT>
FunctionT find_entry(const zx::LibraryC& library, const char* decorated, const char* plain)
{
    // When a library exports both spellings, the decorated one is used.
    void* address = library.symbol(decorated);
    if (!address)
        address = library.symbol(plain);
    // A null address stays null through the cast, which is what load_library tests for.
    return reinterpret_cast<FunctionT>(address);
}
} // namespace

DllInterfaceC::~DllInterfaceC() = default;

// Returns the object to its empty state; the entry points lead into the library's code, so they
// must not outlive the close.
void DllInterfaceC::forget()
{
    m_rLibrary.close();
    m_pCount = nullptr;
    m_pClassDesc = nullptr;
    m_pVersion = nullptr;
    m_pName = nullptr;
}

bool DllInterfaceC::load_library(const char* fileName)
{
    // Loading again with the same object drops the earlier library first, even if the new load
    // then fails.
    forget();
    if (!fileName || !m_rLibrary.open_file(fileName))
        return false;

    m_pCount = find_entry<PluginCountF>(m_rLibrary, PLUGIN_DECORATED_COUNT, PLUGIN_PLAIN_COUNT);
    if (!m_pCount) {
        forget();
        zx::debug_output("DLL_IFACE: class_desc_count failed\n");
        return false;
    }
    m_pVersion = find_entry<PluginVersionF>(m_rLibrary, PLUGIN_DECORATED_VERSION, PLUGIN_PLAIN_VERSION);
    if (!m_pVersion) {
        forget();
        zx::debug_output("DLL_IFACE: class_api_version failed\n");
        return false;
    }
    m_pName = find_entry<PluginNameF>(m_rLibrary, PLUGIN_DECORATED_NAME, PLUGIN_PLAIN_NAME);
    if (!m_pName) {
        forget();
        zx::debug_output("DLL_IFACE: class_dll_name failed\n");
        return false;
    }
    // The last of the four lookups: after a true return every entry point is set, after a false
    // one none is.
    m_pClassDesc = find_entry<PluginClassDescF>(m_rLibrary, PLUGIN_DECORATED_CLASSDESC, PLUGIN_PLAIN_CLASSDESC);
    if (!m_pClassDesc) {
        forget();
        zx::debug_output("DLL_IFACE: class_classdesc failed\n");
        return false;
    }
    return true;
}

// The library is asked on each call and nothing is cached, so the answer may change between calls.
int32_t DllInterfaceC::get_classdesc_count() { return m_pCount ? m_pCount() : 0; }
int32_t DllInterfaceC::get_api_version() { return m_pVersion ? m_pVersion() : 0; }
const char* DllInterfaceC::get_dll_name() { return m_pName ? m_pName() : nullptr; }

PluginClass::ClassDescC* DllInterfaceC::get_classdesc(int32_t index)
{
    // The index goes to the library unchecked; callers keep it from 0 to below
    // get_classdesc_count() and must expect null, as the registry's scan does.
    return m_pClassDesc ? m_pClassDesc(index) : nullptr;
}
