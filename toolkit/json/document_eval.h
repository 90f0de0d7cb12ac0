// `eval`: what a frame at tick T evaluates, as one JSON object:
//
//   { "time": T, "length": L, "ticks_per_second": F,
//     "layers": [ { "index": i, "name": "...", "visible": true, "start": S,
//       "effects": [ { "index": k, "class": [A, B], "class_name": "...",
//         "name": "...", "visible": true, "time": U,
//         "groups": [ { "name": "...", "params": [
//           { "id": n, "name": "...", "type": c, "value": V } ] } ] } ] } ] }
//
// Layers and effects in index order. A layer is visible when its span is at
// T; an effect when its layer is and its span is at T - S; `time` is what
// `render` would receive, T - S - the effect span's start (32-bit tick
// arithmetic), given for every effect. V is the parameter's value at that
// time (param_json.h), files as their index in the file list. Main thread.
#pragma once

#include <cstdint>

#include "toolkit/json/json_writer.h"

class PlayerC;

namespace zx::tools {

JsonOutT eval_document(PlayerC& player, int32_t time);

} // namespace zx::tools
