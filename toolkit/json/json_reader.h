// Reading the toolbox's JSON input (`build`): values parsed with 32-bit
// floats (so a float printed in its shortest form reads back exactly), and a
// node type that knows where in the document it sits, so every complaint
// names the offending member ("scene.layers[0].effects[1].name: expected a
// text"). Texts are Latin-1: a character above U+00FF cannot be stored.
// Objects are checked against the members their reader knows, so a
// misspelt member is reported instead of silently ignored.
//
// All failures throw JsonErrorC. Plain values; one thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zx::tools {

using JsonInT = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// A complaint about the input, with the path of the member it is about.
class JsonErrorC : public std::runtime_error {
public:
    JsonErrorC(const std::string& path, const std::string& message)
        : std::runtime_error(path.empty() ? message : path + ": " + message)
    {
    }
};

// Parses JSON text; a syntax error throws JsonErrorC with line and column.
JsonInT parse_json(const std::string& text);

class JsonNodeC {
public:
    JsonNodeC(const JsonInT& value, std::string path) : m_pValue(&value), m_sPath(std::move(path)) {}

    const std::string& path() const { return m_sPath; }
    const JsonInT& value() const { return *m_pValue; }

    bool is_null() const { return m_pValue->is_null(); }
    bool is_object() const { return m_pValue->is_object(); }
    bool is_array() const { return m_pValue->is_array(); }
    bool is_string() const { return m_pValue->is_string(); }
    bool is_number() const { return m_pValue->is_number(); }
    bool is_integer() const { return m_pValue->is_number_integer(); }

    // Objects: requires an object whose members are all among `known`.
    void expect_object(std::initializer_list<const char*> known) const;
    bool has(const char* key) const;
    // The member; throws when it is missing.
    JsonNodeC at(const char* key) const;
    std::optional<JsonNodeC> find(const char* key) const;

    // Arrays: requires an array (of `count` items when given).
    size_t array_size() const;
    void expect_array(size_t count) const;
    JsonNodeC item(size_t index) const;

    int32_t as_i32() const;
    // Non-negative integers up to 0xFFFFFFFF, or a text "0x..." in hex.
    uint32_t as_u32() const;
    uint8_t as_u8() const;
    bool as_bool() const;
    // Any number, or "nan", "inf", "-inf".
    float as_f32() const;
    // The text as document bytes (Latin-1).
    std::string as_text() const;

    [[noreturn]] void fail(const std::string& message) const;

private:
    const JsonInT* m_pValue;
    std::string m_sPath;
};

} // namespace zx::tools
