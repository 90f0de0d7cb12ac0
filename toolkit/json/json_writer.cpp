// JSON text output: see json_writer.h.
#include "toolkit/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zx::tools {

namespace {

// A container is written on one line when that line, indentation included,
// stays within this width.
constexpr size_t INLINE_WIDTH = 100;

void write_compact(const JsonOutT& value, std::string& out);

void write_scalar(const JsonOutT& value, std::string& out)
{
    switch (value.type()) {
    case JsonOutT::value_t::null:
        out += "null";
        break;
    case JsonOutT::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case JsonOutT::value_t::number_integer:
        out += std::to_string(value.get<int64_t>());
        break;
    case JsonOutT::value_t::number_unsigned:
        out += std::to_string(value.get<uint64_t>());
        break;
    // The double is tried as a float first. A value that came from 0.1f is held as
    // 0.10000000149011612 and would print in full through format_double, but it casts to float and
    // back unchanged, so format_float gives 0.1. The isfinite test matters for infinity, which
    // would also compare equal after the cast.
    case JsonOutT::value_t::number_float: {
        const double d = value.get<double>();
        const float f = static_cast<float>(d);
        if (std::isfinite(d) && static_cast<double>(f) == d)
            out += format_float(f);
        else
            out += format_double(d);
        break;
    }
    case JsonOutT::value_t::string:
        out += quote_text(value.get_ref<const std::string&>());
        break;
    // Objects and arrays never get here, as write_compact takes them first. The remaining kinds,
    // such as binary, become null so that the text stays valid JSON.
    default:
        out += "null";
        break;
    }
}

void write_compact(const JsonOutT& value, std::string& out)
{
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "" : ", ";
            first = false;
            out += quote_text(it.key());
            out += ": ";
            write_compact(it.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const JsonOutT& item : value) {
            out += first ? "" : ", ";
            first = false;
            write_compact(item, out);
        }
        out += ']';
    } else {
        write_scalar(value, out);
    }
}

void write_pretty(const JsonOutT& value, size_t indent, std::string& out)
{
    // An empty container goes out as {} or [] at once, however deep it sits, so the loop below has
    // at least one member to write.
    if (!value.is_structured() || value.empty()) {
        write_compact(value, out);
        return;
    }
    // The whole one-line form is built to measure it, and thrown away if too long. The width
    // counts indentation and the value's bytes, not the key before it or the comma after: at
    // indent 4, a 96-byte form stays on one line and a 97-byte form is broken up.
    std::string line;
    write_compact(value, line);
    if (indent + line.size() <= INLINE_WIDTH) {
        out += line;
        return;
    }
    const std::string inner(indent + 2, ' ');
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += inner;
        // The iterator serves both kinds of container, but key() may only be called on an
        // object's.
        if (object) {
            out += quote_text(it.key());
            out += ": ";
        }
        write_pretty(it.value(), indent + 2, out);
    }
    out += '\n';
    out.append(indent, ' ');
    out += object ? '}' : ']';
}

} // namespace

JsonOutT float_value(float value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Widening to double is exact, so write_scalar gets the same float back when it narrows the
    // number again.
    return static_cast<double>(value);
}

std::string format_float(float value)
{
    // std::to_chars would give "-0", which a JSON parser takes for an integer and so loses the
    // sign.
    if (value == 0.0f && std::signbit(value))
        return "-0.0";
    // The shortest form of any float or double is far below 64 characters, so the conversion
    // cannot run out of room. No terminator is written, hence the string is cut at result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_double(double value)
{
    if (value == 0.0 && std::signbit(value))
        return "-0.0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string quote_text(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        // Plain char may be signed. Without the cast a byte such as 0xE9 would be negative and
        // fall into the control character branch below.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (b < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", b);
                out += escape;
            } else if (b < 0x80) {
                out += c;
            } else {
                // Latin-1 byte as its two-byte UTF-8 character.
                out += static_cast<char>(0xC0 | (b >> 6));
                // For byte 0xE9 the line above gives 0xC0 | 3 = 0xC3 and this one 0x80 | 0x29 =
                // 0xA9.
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
            break;
        }
    }
    out += '"';
    return out;
}

std::string write_json(const JsonOutT& value)
{
    std::string out;
    write_pretty(value, 0, out);
    out += '\n';
    return out;
}

} // namespace zx::tools
