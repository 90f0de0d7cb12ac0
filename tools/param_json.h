// Parameters and their key tracks as JSON, both ways, through the
// parameters' own slots (ParamC and its five classes, AnimTrackC, the keys).
//
// Dump writes every stored field: flags, extra value, the parameter's own
// value (read with PF_ANIMATED lifted for the moment, so an animated
// parameter shows what it stores, not its track), range, increment, labels,
// file, offset, scale, filters, and the track with its header and keys.
//
// Build sets what the JSON gives and leaves the rest as the class made it.
// Values are set the way an editor sets them (`set_value` clamps and
// notifies), with PF_ANIMATED lifted so no key is written, in an order that
// makes the stored flags win: range, increment, labels, filters, flags,
// value, extra, track, flags again. A numeric value is set also when the
// JSON leaves it out (to the value the parameter holds), so the stored value
// always agrees with the stored range: building a dump gives the same bytes.
// A file that the parameter's filter does not accept is an error, not a
// silent "no file".
#pragma once

#include <cstdint>
#include <functional>

#include "tools/json_reader.h"
#include "tools/json_writer.h"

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
