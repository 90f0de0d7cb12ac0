// Chunk ids of the document model's stored form: scene, layer, active span
// and the general parameter group. A chunk's meaning depends on its parent,
// so ids repeat between owners. Values are the stored form's and never
// change.
#pragma once

#include <cstdint>

constexpr uint32_t SCENE_CHUNK_HEADER = 0x1000;
constexpr uint32_t SCENE_CHUNK_FLAGS = 0x1001;
constexpr uint32_t SCENE_CHUNK_COLOR = 0x1002;
constexpr uint32_t SCENE_CHUNK_LAYER = 0x2000;
constexpr uint32_t SCENE_CHUNK_MARKER = 0x3000;

constexpr uint32_t LAYER_CHUNK_HEADER = 0x1000;
constexpr uint32_t LAYER_CHUNK_EFFECT = 0x2000;

constexpr uint32_t SPAN_CHUNK_START = 0x1000;
constexpr uint32_t SPAN_CHUNK_KEY = 0x2000;
constexpr uint32_t SPAN_CHUNK_VERSION = 2;

constexpr uint32_t GROUP_CHUNK_BASE = 0x1000;
constexpr uint32_t GROUP_CHUNK_PARAM = 0x2000; // + parameter id
