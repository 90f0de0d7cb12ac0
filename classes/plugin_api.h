// The four entry points of a plug-in library, for both sides: the loader
// (DllInterfaceC) and the libraries themselves, which build against this
// header alone. Each entry point is exported twice: with C++ linkage in the
// namespace zxplugin (the "decorated" name the loader tries first) and with
// C linkage under its plain name. Descriptors handed out are static objects
// of the library and stay valid while it is loaded.
//
// A library defines its four functions with internal linkage and exports
// them with ZX_PLUGIN_ENTRY_POINTS. The exported functions only forward, so
// a program exporting entry points of its own can never capture a library's
// calls through symbol interposition.
#pragma once

#include <cstdint>

#include "classes/class_desc.h"

// Major version in the high 16 bits, minor in the low 16 bits: 0.7.
constexpr int32_t PLUGIN_API_VERSION = 7;

namespace zxplugin {
int32_t get_classdesc_count();
int32_t get_api_version();
const char* get_dll_name();
PluginClass::ClassDescC* get_classdesc(int32_t index);
} // namespace zxplugin

extern "C" {
int32_t get_classdesc_count();
int32_t get_api_version();
const char* get_dll_name();
PluginClass::ClassDescC* get_classdesc(int32_t index);
}

using PluginCountF = int32_t (*)();
using PluginVersionF = int32_t (*)();
using PluginNameF = const char* (*)();
using PluginClassDescF = PluginClass::ClassDescC* (*)(int32_t);

// Export names: the compiler's mangling of the zxplugin declarations above,
// then the plain names.
constexpr const char* PLUGIN_DECORATED_COUNT = "_ZN8zxplugin19get_classdesc_countEv";
constexpr const char* PLUGIN_DECORATED_VERSION = "_ZN8zxplugin15get_api_versionEv";
constexpr const char* PLUGIN_DECORATED_NAME = "_ZN8zxplugin12get_dll_nameEv";
constexpr const char* PLUGIN_DECORATED_CLASSDESC = "_ZN8zxplugin13get_classdescEi";
constexpr const char* PLUGIN_PLAIN_COUNT = "get_classdesc_count";
constexpr const char* PLUGIN_PLAIN_VERSION = "get_api_version";
constexpr const char* PLUGIN_PLAIN_NAME = "get_dll_name";
constexpr const char* PLUGIN_PLAIN_CLASSDESC = "get_classdesc";

#if defined(__GNUC__)
#define ZX_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define ZX_PLUGIN_EXPORT
#endif

// Exports the entry points under their decorated names, forwarding to the
// library's own functions `count`, `version`, `name` and `desc`.
#define ZX_PLUGIN_DECORATED_ENTRY_POINTS(count, version, name, desc)                          \
    namespace zxplugin {                                                                      \
    ZX_PLUGIN_EXPORT int32_t get_classdesc_count() { return count(); }                        \
    ZX_PLUGIN_EXPORT int32_t get_api_version() { return version(); }                          \
    ZX_PLUGIN_EXPORT const char* get_dll_name() { return name(); }                            \
    ZX_PLUGIN_EXPORT PluginClass::ClassDescC* get_classdesc(int32_t index) { return desc(index); } \
    }

// Exports the entry points under their plain names.
#define ZX_PLUGIN_PLAIN_ENTRY_POINTS(count, version, name, desc)                              \
    extern "C" {                                                                              \
    ZX_PLUGIN_EXPORT int32_t get_classdesc_count() { return count(); }                        \
    ZX_PLUGIN_EXPORT int32_t get_api_version() { return version(); }                          \
    ZX_PLUGIN_EXPORT const char* get_dll_name() { return name(); }                            \
    ZX_PLUGIN_EXPORT PluginClass::ClassDescC* get_classdesc(int32_t index) { return desc(index); } \
    }

// Both sets, as every plug-in library exports them.
#define ZX_PLUGIN_ENTRY_POINTS(count, version, name, desc)      \
    ZX_PLUGIN_DECORATED_ENTRY_POINTS(count, version, name, desc) \
    ZX_PLUGIN_PLAIN_ENTRY_POINTS(count, version, name, desc)
