// Chunk ids of the Scene plug-in's bodies ("Scene", "Scene Effect", "Scene
// to Image"); the class ids are shared values (foundation/types.h). Values
// are the stored form's and never change.
#pragma once

#include <cstdint>

constexpr uint32_t SCENE_IMPORT_CHUNK_SCENE = 0x1000;

constexpr uint32_t SCENE_EFFECT_CHUNK_BASE = 0x1000;
constexpr uint32_t SCENE_EFFECT_CHUNK_TRANSFORM = 0x2000;
constexpr uint32_t SCENE_EFFECT_CHUNK_ATTRIBUTES = 0x3000;

constexpr uint32_t SCENE_TO_IMAGE_CHUNK = 0x1000;
constexpr uint32_t SCENE_TO_IMAGE_CHUNK_VERSION = 1;
