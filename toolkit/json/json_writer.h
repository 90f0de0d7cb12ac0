// JSON text of the toolbox's output (`dump`, `eval`). Values are built as
// nlohmann ordered JSON and written here rather than by the library, for two
// reasons: 32-bit floats must come out in their shortest round-trip form
// (std::to_chars on the float, so 0.1f prints as 0.1), and document texts are
// bytes, read as Latin-1, so every byte maps to one character and back.
//
// Numbers held as double that a float represents exactly are written as that
// float; -0 is written "-0.0" so that it reads back as a float. Containers
// whose one-line form is short are written on one line. Stateless; any
// thread.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace zx::tools {

using JsonOutT = nlohmann::ordered_json;

// A float as an output value: the number, or one of the strings "nan",
// "inf", "-inf", which JSON has no numbers for.
JsonOutT float_value(float value);

// Shortest text that reads back as the same float (finite values only).
std::string format_float(float value);
std::string format_double(double value);

// Document bytes (Latin-1) as a JSON string literal, quotes included.
std::string quote_text(const std::string& bytes);

// The whole value, indented by two spaces per level, ending in a newline.
std::string write_json(const JsonOutT& value);

} // namespace zx::tools
