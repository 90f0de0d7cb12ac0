// The document's top level as the toolbox reads and writes it: chunk ids and
// versions of the top-level chunks, the classes whose file bodies have a
// JSON shape of their own, and the names of the JSON sections. The engine's
// loader (player/player.cpp) is the reference for what each chunk holds.
#pragma once

#include <cstdint>

#include "foundation/types.h"

namespace zx::tools {

constexpr uint32_t DOC_CHUNK_FILE = 0x1000;
constexpr uint32_t DOC_CHUNK_SCENE = 0x2000;
constexpr uint32_t DOC_CHUNK_COMMENT = 0x3000;
constexpr uint32_t DOC_CHUNK_MUSIC = 0x4000;
constexpr uint32_t DOC_CHUNK_DEVICE = 0x5000;
constexpr uint32_t DOC_CHUNK_EDITOR = 0x6000;

// Newest version the engine reads; a file chunk of 0x00010000 has no flags
// and no parent. Chunks with higher versions are skipped by the engine.
constexpr uint32_t DOC_VERSION = 0x00010001;
constexpr uint32_t DOC_VERSION_NO_PARENT = 0x00010000;
constexpr uint32_t DOC_FILE_FOLDER = 0x1;

// File bodies with a JSON shape of their own.
inline const ClassIdentC CLASSID_JPG_IMAGE{0x12C4AA04, 0xEA423B33};
constexpr uint32_t JPG_CHUNK_NAME = 0x1000;
constexpr uint32_t JPG_CHUNK_LOADED = 0x2000;
constexpr uint32_t JPG_CHUNK_DATA = 0x3000;
constexpr uint32_t SCENE_TO_IMAGE_CHUNK = 0x1000;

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
