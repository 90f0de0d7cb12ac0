// Ids of a document's top-level chunks, as the loader (player.cpp) reads
// them and the toolbox writes them. Chunks above DOC_VERSION are skipped by
// the loader; a file chunk of DOC_VERSION_NO_PARENT has no flags and no
// parent. Values are the stored form's and never change.
#pragma once

#include <cstdint>

constexpr uint32_t DOC_CHUNK_FILE = 0x1000;    // an imported file or a folder
constexpr uint32_t DOC_CHUNK_SCENE = 0x2000;
constexpr uint32_t DOC_CHUNK_COMMENT = 0x3000; // the editor's, not read
constexpr uint32_t DOC_CHUNK_MUSIC = 0x4000;
constexpr uint32_t DOC_CHUNK_DEVICE = 0x5000;
constexpr uint32_t DOC_CHUNK_EDITOR = 0x6000;  // the editor's, not read

// Newest top-level version read.
constexpr uint32_t DOC_VERSION = 0x00010001;
constexpr uint32_t DOC_VERSION_NO_PARENT = 0x00010000;

// File chunk flag: the entry is a folder.
constexpr uint32_t DOC_FILE_FOLDER = 0x1;
