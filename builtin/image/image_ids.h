// Class and chunk ids of the image plug-in's classes: the "JPG Image "
// importer and the "R-Odava" effect with its fixed-layout groups. Values are
// the stored form's and never change.
#pragma once

#include <cstdint>

#include "foundation/types.h"

inline const ClassIdentC CLASSID_JPG_IMAGE{0x12C4AA04, 0xEA423B33};
inline const ClassIdentC CLASSID_XIMAGE_EFFECT{0x18DA039D, 0xA74B471F};

// "JPG Image " body.
constexpr uint32_t JPG_CHUNK_NAME = 0x1000;
constexpr uint32_t JPG_CHUNK_LOADED = 0x2000;
constexpr uint32_t JPG_CHUNK_DATA = 0x3000;
constexpr uint32_t JPG_CHUNK_VERSION = 1;

// "R-Odava" body.
constexpr uint32_t XIMAGE_CHUNK_BASE = 0x1000;
constexpr uint32_t XIMAGE_CHUNK_TRANSFORM = 0x2000;
constexpr uint32_t XIMAGE_CHUNK_ATTRIBUTES = 0x3000;
constexpr uint32_t XIMAGE_CHUNK_RENDER = 0x4000;
constexpr uint32_t XIMAGE_CHUNK_BORDER = 0x5000;
constexpr uint32_t XIMAGE_CHUNK_BLUR = 0x6000;

// Groups with a stored layout of their own.
constexpr uint32_t FIXED_GROUP_CHUNK_BASE = 0x1000;
constexpr uint32_t FIXED_GROUP_CHUNK_VERSION = 2;
