// The class registry: every class that can appear in a document, built-in or
// from a plug-in library, by registration order. The first entry with a
// class id wins every lookup. Owns the loaded plug-in libraries and unloads
// them when destroyed (after the document's objects are gone). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/class_desc.h"

class DllInterfaceC;

class ClassRegistryC {
public:
    ClassRegistryC();
    ClassRegistryC(const ClassRegistryC&) = delete;
    ClassRegistryC& operator=(const ClassRegistryC&) = delete;

    virtual ~ClassRegistryC();                                              // slot 0
    virtual void load_plugins(const char* folderName);                      // slot 1
    virtual void register_class(PluginClass::ClassDescC* desc);             // slot 2
    virtual SharedBlockC* create_instance(const ClassIdentC& id);           // slot 3
    virtual int32_t get_class_count();                                      // slot 4
    virtual PluginClass::ClassDescC* find_classdesc(const ClassIdentC& id); // slot 5
    virtual PluginClass::ClassDescC* get_classdesc_by_index(uint32_t index); // slot 6
    virtual const char* get_library_name(uint32_t index);                   // slot 7

    // The folder scan of `load_plugins`, for the libraries whose file name
    // `accept` takes (a caller that searches several folders skips a name
    // an earlier folder gave).
    void load_plugin_folder(const char* folderName, const std::function<bool(const std::string&)>& accept);
    // Appends a descriptor under a library name (used by the folder scan).
    void register_library_class(PluginClass::ClassDescC* desc, const std::string& libraryName);
    // Takes ownership of a library that passed its checks.
    void add_library(DllInterfaceC* library);
    // Number of plug-in libraries held loaded.
    uint32_t get_library_count() const { return static_cast<uint32_t>(m_rLibraries.size()); }

private:
    struct EntryC {
        PluginClass::ClassDescC* m_pDesc;
        std::string m_sLibraryName;
    };
    std::vector<DllInterfaceC*> m_rLibraries;
    std::vector<EntryC> m_rClasses;
};
