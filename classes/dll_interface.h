// One loaded plug-in library: the library and its four entry points, each
// looked up under its decorated name first, then its plain name. Owned by
// the class registry once the library has passed its checks; destroying the
// object unloads the library, so every object made from its classes must be
// released before. Main thread.
#pragma once

#include <cstdint>

#include "classes/library.h"
#include "classes/plugin_api.h"

class DllInterfaceC {
public:
    DllInterfaceC() = default;
    DllInterfaceC(const DllInterfaceC&) = delete;
    DllInterfaceC& operator=(const DllInterfaceC&) = delete;
    virtual ~DllInterfaceC();

    // Loads the library (a bare name is looked for in the current folder
    // first) and finds its entry points in the order count, version,
    // description, descriptor. A missing one unloads the library again and
    // sends its "DLL_IFACE: ... failed" text to the debug output. False on
    // any failure; the object then holds nothing.
    bool load_library(const char* fileName);
    bool is_loaded() const { return m_rLibrary.is_open(); }

    // Call through to the library; 0 or null when nothing is loaded.
    int32_t get_classdesc_count();
    int32_t get_api_version();
    const char* get_dll_name();
    PluginClass::ClassDescC* get_classdesc(int32_t index);

private:
    void forget();

    zx::LibraryC m_rLibrary;
    PluginCountF m_pCount = nullptr;
    PluginClassDescF m_pClassDesc = nullptr;
    PluginVersionF m_pVersion = nullptr;
    PluginNameF m_pName = nullptr;
};
