// `build`: a document from JSON, as `dump` writes it or sparse and written by
// hand. Every object is made through the class registry (effects, importables,
// device drivers) or by the engine's own classes (scene, layers, file list),
// filled through their operations, and written by their own `save` through
// the document writer; the toolbox writes only the top-level chunks around
// them. Stored fields go in through the objects' stored-form setters, which
// set what their `load` sets (parameters, tracks, keys, span keys, a
// picture's file, a "Scene to Image"'s name and file). Only a body given raw
// ("chunks", "hex": a class the toolbox has no shape for) goes to the
// object's own `load`, as a document would give it. An effect or importable
// whose class the registry lacks, given with a raw body, becomes a stand-in
// that writes that body back unchanged (stand_in_classes.h).
//
// Omitted parts take the class's defaults; omitted top-level sections are not
// written, except "devices", which defaults to one OpenGL device driver (a
// document without one does not load). Every complaint throws JsonErrorC
// naming the JSON member. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ClassRegistryC;

namespace zx::tools {

struct BuildOptionsC {
    // Folder that "source" paths are relative to.
    std::string m_sBaseFolder = ".";
    // Whether "source" may read files at all (not for untrusted input).
    bool m_bReadSources = true;
    // Where given, the full path of every "source" file the build reads or
    // tries to read, in order, even when the build then fails.
    std::vector<std::string>* m_pSourcesRead = nullptr;
};

std::vector<uint8_t> build_document(ClassRegistryC* registry, const std::string& jsonText,
                                    const BuildOptionsC& options);

} // namespace zx::tools
