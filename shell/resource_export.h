// Writing the embedded files next to the program ("/ed", "/em", "/ea") and
// reading the disk copies ("/sm", "/sa").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/library_names.h"

namespace zx {

// Resource types and names of the player's embedded files. In a Windows
// program they are real resources: "BITMAP" is the standard bitmap type and
// "196" the integer id 196 (the picture is a bitmap there, a PPM on Linux),
// the other types and names are named ones (pe_resource_tree.h).
constexpr const char* RES_TYPE_LIBRARY = "DLL";
constexpr const char* RES_SOUND_LIBRARY = "FMOD.DLL";
constexpr const char* RES_EFFECT_LIBRARY = "ZUG.DLL";
constexpr const char* RES_TYPE_DOCUMENT = "DMO";
constexpr const char* RES_DOCUMENT = "DEMO";
constexpr const char* RES_TYPE_MUSIC = "MP3";
constexpr const char* RES_MUSIC = "MUSIC";
constexpr const char* RES_TYPE_BITMAP = "BITMAP";
constexpr const char* RES_DIALOG_PICTURE = "196";
constexpr const char* RES_TYPE_TEXT = "TEXT";
constexpr const char* RES_TITLE = "TITLE";

// File names of the disk copies (the libraries' in foundation/library_names.h).
constexpr const char* DOCUMENT_FILE = "demo.dmo";
constexpr const char* MUSIC_FILE = "music.mp3";

// Writes one embedded resource to folder + file name (mode "wb"); false when
// the resource is missing or the file cannot be written whole.
bool export_resource(const char* type, const char* name, const std::string& folder, const char* fileName);

// Reads a whole file; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& out);

} // namespace zx
