// `dump`: a loaded document as JSON, every stored field by name, so that
// `build` makes the same bytes again from it. The objects are those the
// engine loaded, walked through their own interfaces; what the engine does
// not keep (the editor's comment and data, the stored class names, file
// flags and parents, chunk versions and order, chunks it skips) comes from
// the document's top-level chunks themselves (through the one chunk walk).
// The "JPG Image ", "Scene" and "Scene to Image" bodies come from the
// importers' own getters; any other class's body is what its own `save`
// writes, as raw chunks. Names are dumped whole, NUL bytes included.
// Objects of classes that are not available load as stand-ins
// (ToolSessionC::stand_in_for_missing) and are written as their class and
// stored chunks.
//
// Files get labels made from their names (unique within the document), and
// references use them. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/json/json_writer.h"

class PlayerC;

namespace zx::tools {

// `player` has loaded exactly `bytes` (ToolSessionC::load). Throws
// ToolErrorC for a document whose top level cannot be written back (more
// than one scene chunk).
JsonOutT dump_document(PlayerC& player, const std::vector<uint8_t>& bytes);

} // namespace zx::tools
