// Why a document did not load, in a person's words: the engine's own
// messages speak of statuses and chunk offsets, which tell a user little
// about what to do. These functions look at the file's bytes (and at what
// the engine and the plug-in search found) and say what is wrong with it:
// empty, not a document at all (and what it looks like instead), cut short
// at byte N of M, or in need of classes no plug-in provides (naming them
// and the plug-in folders searched). The engine's messages are still shown;
// these sentences come after them.
//
// The texts start with the document's name in quotes, so that a caller can
// put them after its own prefix ("zorbanex dump: ..."). Pure functions of
// their arguments, except find_unavailable_classes, which asks the
// registry. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/json/stand_in_classes.h"
#include "toolkit/session/plugin_search.h"

class ClassRegistryC;

namespace zx::tools {

// What the bytes alone show: the file is empty, is not a document, is cut
// short, or a top-level chunk's size cannot be right. "" when the top level
// looks whole (the engine may still refuse what is inside).
std::string diagnose_document_bytes(const std::string& name, const std::vector<uint8_t>& bytes);

// The classes the document names (effects, importables, device drivers)
// that the registry cannot create.
std::vector<MissingClassC> find_unavailable_classes(ClassRegistryC* registry, const std::vector<uint8_t>& bytes);

// The sentence for a document the engine refused with `status`: what the
// bytes show, else the classes missing and the folders searched for them,
// else the engine's status.
std::string describe_load_failure(const std::string& name, const std::vector<uint8_t>& bytes, int32_t status,
                                  const std::vector<MissingClassC>& missing,
                                  const std::vector<PluginFolderC>& pluginFolders);

} // namespace zx::tools
