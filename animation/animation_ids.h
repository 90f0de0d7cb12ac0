// Chunk ids of the parameters' and key tracks' stored form. A parameter's
// chunks sit inside its group's chunk, a track's inside its parameter's
// 0x1000 (or, for file parameters, 0x8002) chunk. All version 1; keys carry
// a record version of their own. Values are the stored form's and never
// change.
#pragma once

#include <cstdint>

constexpr uint32_t PARAM_CHUNK_HEADER = 0x1000; // flags, extra value, track
constexpr uint32_t PARAM_CHUNK_INT_VALUE = 0x2000;
constexpr uint32_t PARAM_CHUNK_INT_LABEL = 0x2001;
constexpr uint32_t PARAM_CHUNK_FLOAT_VALUE = 0x3000;
constexpr uint32_t PARAM_CHUNK_VECTOR2_VALUE = 0x4000;
constexpr uint32_t PARAM_CHUNK_COLOR_VALUE = 0x6000;
constexpr uint32_t PARAM_CHUNK_FILE_HANDLE = 0x8000;
constexpr uint32_t PARAM_CHUNK_FILE_TIME = 0x8001;
constexpr uint32_t PARAM_CHUNK_FILE_TRACK = 0x8002;
constexpr uint32_t PARAM_CHUNK_VERSION = 1;

constexpr uint32_t TRACK_CHUNK_HEADER = 0x1000;
constexpr uint32_t TRACK_CHUNK_VALUE_KEY = 0x2000;
constexpr uint32_t TRACK_CHUNK_FILE_KEY = 0x3000;
constexpr uint32_t TRACK_CHUNK_VERSION = 1;

// The key record version written; older ones are read too.
constexpr uint8_t KEY_RECORD_VERSION = 2;
