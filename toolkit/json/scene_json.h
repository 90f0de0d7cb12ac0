// Scenes, layers, effects, parameter groups and active spans as JSON, both
// ways, through the document classes' own operations. Used for the main
// scene and for the scenes inside "Scene" files alike.
//
// Dump walks the objects by index and writes every stored field. Groups are
// listed in index order; a group whose stored name would not find it again
// among a new effect's groups also gets its "index".
//
// Build creates effects through the class registry, addresses groups by
// name (or "index") and parameters by "id" (or a name that is unique in its
// group), and applies the parameters of a group in the group's own order, so
// a parameter that reacts to another (R-Odava's "Selection" to "Image
// Maps") ends as the JSON says. Layers are appended in order; effects are
// added last one first, so index 0 is the first in the JSON.
#pragma once

#include <cstdint>

#include "toolkit/json/json_reader.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/json/param_json.h"

class ActiveSpanC;
class ClassRegistryC;
class SceneC;

namespace zx::tools {

class BuildContextC;

JsonOutT dump_scene(SceneC* scene, ClassRegistryC* registry, const FileRefF& fileRef);
void build_scene(SceneC* scene, const JsonNodeC& node, BuildContextC& context);

JsonOutT dump_span(ActiveSpanC* span);
void build_span(ActiveSpanC* span, const JsonNodeC& node, const BuildContextC& context);

} // namespace zx::tools
