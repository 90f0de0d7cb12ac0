// Parameters and their key tracks as JSON, both ways, through the
// parameters' own slots (ParamC and its five classes, AnimTrackC, the keys).
//
// Dump writes every stored field: flags, extra value, the parameter's own
// value (read with PF_ANIMATED lifted for the moment, so an animated
// parameter shows what it stores, not its track), range, increment, labels,
// file, offset, scale, filters, and the track with its header and keys.
//
// Build sets what the JSON gives and leaves the rest as the class made it.
// A parameter with its "flags" (as dump writes it) is taken as stored: its
// flags, extra value, value, range, increment and track go in through the
// parameter's and the track's stored-form setters, exactly as a document's
// load sets them, never clamped or recomputed (key flags, channel counts and
// keys at equal times as given); the track refuses what its load refuses.
// Without "flags" (sparse JSON written by hand) the range and value are set
// the way an editor sets them (`set_range`, `set_value`), so PF_CLAMPED
// follows the range and the value is clamped as the class clamps. Labels
// and filters are set through their operations; a file is set through
// `set_file` first, so that the effect hears of it, and then stored as
// given, even one its filter would not accept (the loader takes any).
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/json/json_reader.h"
#include "toolkit/json/json_writer.h"

class FileHandleC;
class ParamC;

namespace zx::tools {

class BuildContextC;

// How a dump names a file handle (a label, an index, or null).
using FileRefF = std::function<JsonOutT(FileHandleC*)>;

JsonOutT dump_param(ParamC* param, const FileRefF& fileRef);
void build_param(ParamC* param, const JsonNodeC& node, const BuildContextC& context);

// The value at a time, in the shape `eval` prints: a number, [x, y],
// [r, g, b, a], or {"file": ..., "time": file time}; null for a type this
// toolbox does not know.
JsonOutT eval_param(ParamC* param, int32_t time, const FileRefF& fileRef);

} // namespace zx::tools
