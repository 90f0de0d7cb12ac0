// The document JSON's own names: its format tag and the names in
// "chunk_order". The stored form's ids come from their owners: the top
// level's from player/document_ids.h, the bodies' from the classes' own id
// headers, included here for the toolbox's files.
#pragma once

#include <cstdint>

#include "builtin/image/image_ids.h"
#include "builtin/scene/scene_ids.h"
#include "player/document_ids.h"

namespace zx::tools {

constexpr const char* JSON_FORMAT_NAME = "zorbanex-document";
constexpr int32_t JSON_FORMAT_VERSION = 1;

// Names in "chunk_order": one top-level chunk each, except "devices" and
// "files", which stand for every device or file entry not yet placed.
constexpr const char* ORDER_COMMENT = "comment";
constexpr const char* ORDER_EDITOR = "editor_data";
constexpr const char* ORDER_MUSIC = "music";
constexpr const char* ORDER_SCENE = "scene";
constexpr const char* ORDER_DEVICE = "device";
constexpr const char* ORDER_DEVICES = "devices";
constexpr const char* ORDER_FILE = "file";
constexpr const char* ORDER_FILES = "files";
constexpr const char* ORDER_RAW = "raw";

} // namespace zx::tools
