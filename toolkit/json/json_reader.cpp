// Reading JSON input with paths: see json_reader.h.
#include "toolkit/json/json_reader.h"

#include <cmath>
#include <limits>

namespace zx::tools {

namespace {

// The article is part of the text because callers put it straight after "found ". Signed and
// unsigned integers share the default case.
const char* type_name(const JsonInT& v)
{
    switch (v.type()) {
    case JsonInT::value_t::null: return "null";
    case JsonInT::value_t::object: return "an object";
    case JsonInT::value_t::array: return "an array";
    case JsonInT::value_t::string: return "a text";
    case JsonInT::value_t::boolean: return "a boolean";
    case JsonInT::value_t::number_float: return "a number with a fraction";
    default: return "a number";
    }
}

// UTF-8 (already validated by the parser) to Latin-1 bytes; false when a
// character lies above U+00FF.
bool utf8_to_latin1(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            // Plain ASCII passes through, a NUL character included.
            out += static_cast<char>(b);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < in.size()) {
            // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. The lead's low two bits become
            // the top two bits of the result: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Any other lead
            // byte means a higher character, and the output is then left half filled.
            const auto c = static_cast<unsigned char>(in[++i]);
            out += static_cast<char>(((b & 0x03) << 6) | (c & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

JsonInT parse_json(const std::string& text)
{
    try {
        return JsonInT::parse(text);
    } catch (const JsonInT::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string message = e.what();
        // The tag is cut only if the message really begins with it; a message in another form is
        // passed on whole.
        const size_t close = message.find("] ");
        if (message.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            message.erase(0, close + 2);
        throw JsonErrorC("", "bad JSON: " + message);
    }
}

// Fails on the first member not in the list, so a misspelled name is reported with the valid ones
// instead of being silently ignored.
void JsonNodeC::expect_object(std::initializer_list<const char*> known) const
{
    if (!is_object())
        fail(std::string("expected an object, found ") + type_name(*m_pValue));
    for (auto it = m_pValue->begin(); it != m_pValue->end(); ++it) {
        bool found = false;
        for (const char* k : known)
            found = found || it.key() == k;
        if (!found) {
            std::string list;
            for (const char* k : known)
                list += (list.empty() ? "" : ", ") + std::string(k);
            fail("unknown member \"" + it.key() + "\" (known: " + list + ")");
        }
    }
}

bool JsonNodeC::has(const char* key) const { return is_object() && m_pValue->contains(key); }

JsonNodeC JsonNodeC::at(const char* key) const
{
    if (!is_object())
        fail(std::string("expected an object, found ") + type_name(*m_pValue));
    const auto it = m_pValue->find(key);
    if (it == m_pValue->end())
        fail(std::string("missing member \"") + key + "\"");
    // The path grows with each step for use in error messages: "scene" then "layers" gives
    // "scene.layers", and a top-level member has no leading dot.
    return JsonNodeC(*it, m_sPath.empty() ? key : m_sPath + "." + key);
}

// Gives nothing when the member is missing or this value is not an object. A member that is
// present but null still gives a node, so callers must deal with null themselves.
std::optional<JsonNodeC> JsonNodeC::find(const char* key) const
{
    if (!has(key))
        return std::nullopt;
    return at(key);
}

size_t JsonNodeC::array_size() const
{
    if (!is_array())
        fail(std::string("expected an array, found ") + type_name(*m_pValue));
    return m_pValue->size();
}

void JsonNodeC::expect_array(size_t count) const
{
    if (!is_array() || m_pValue->size() != count)
        fail("expected an array of " + std::to_string(count) + " items");
}

JsonNodeC JsonNodeC::item(size_t index) const
{
    // Called only for its type check, which throws for anything but an array. The index itself is
    // not checked and must be below array_size().
    array_size();
    return JsonNodeC((*m_pValue)[index], m_sPath + "[" + std::to_string(index) + "]");
}

int32_t JsonNodeC::as_i32() const
{
    if (m_pValue->is_number_integer()) {
        // Unsigned values are read as such, because a large one would turn negative as int64_t and
        // be misjudged: 2147483647 passes, 2147483648 fails. A number written as 1.0 is stored as
        // a float and is refused below.
        if (m_pValue->is_number_unsigned()) {
            const uint64_t v = m_pValue->get<uint64_t>();
            if (v <= uint64_t(std::numeric_limits<int32_t>::max()))
                return int32_t(v);
        } else {
            const int64_t v = m_pValue->get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                return int32_t(v);
        }
        fail("the number is outside the 32-bit signed range");
    }
    fail(std::string("expected an integer, found ") + type_name(*m_pValue));
}

uint32_t JsonNodeC::as_u32() const
{
    if (m_pValue->is_string()) {
        const std::string& s = m_pValue->get_ref<const std::string&>();
        // The length limit allows one to eight digits after "0x", so the value always fits 32
        // bits. "0x1F" gives 1, then 1 * 16 + 15 = 31.
        if (s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            uint64_t v = 0;
            bool ok = true;
            for (size_t i = 2; i < s.size() && ok; ++i) {
                const char c = s[i];
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
                // A bad digit ends the loop and leads to the same error as a text without the
                // prefix.
                ok = d >= 0;
                v = v * 16 + uint64_t(d < 0 ? 0 : d);
            }
            if (ok)
                return uint32_t(v);
        }
        fail("expected an unsigned integer or a hexadecimal text \"0x...\"");
    }
    if (m_pValue->is_number_integer()) {
        if (m_pValue->is_number_unsigned() && m_pValue->get<uint64_t>() <= 0xFFFFFFFFull)
            return uint32_t(m_pValue->get<uint64_t>());
        if (!m_pValue->is_number_unsigned() && m_pValue->get<int64_t>() >= 0 &&
            m_pValue->get<int64_t>() <= 0xFFFFFFFFll)
            return uint32_t(m_pValue->get<int64_t>());
        fail("the number is outside the 32-bit unsigned range");
    }
    fail(std::string("expected an unsigned integer, found ") + type_name(*m_pValue));
}

uint8_t JsonNodeC::as_u8() const
{
    // Goes through as_u32, so hexadecimal texts such as "0xFF" work here too.
    const uint32_t v = as_u32();
    if (v > 0xFF)
        fail("the number is outside the range 0 to 255");
    return uint8_t(v);
}

bool JsonNodeC::as_bool() const
{
    if (!m_pValue->is_boolean())
        fail(std::string("expected true or false, found ") + type_name(*m_pValue));
    return m_pValue->get<bool>();
}

float JsonNodeC::as_f32() const
{
    if (m_pValue->is_number_float())
        return m_pValue->get<float>();
    // Integers are accepted as well, but those beyond 24 bits may be rounded to the nearest float.
    if (m_pValue->is_number_unsigned())
        return static_cast<float>(m_pValue->get<uint64_t>());
    if (m_pValue->is_number_integer())
        return static_cast<float>(m_pValue->get<int64_t>());
    if (m_pValue->is_string()) {
        // JSON has no literals for these three values, so they are given as texts, in exactly this
        // spelling.
        const std::string& s = m_pValue->get_ref<const std::string&>();
        if (s == "nan")
            return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf")
            return std::numeric_limits<float>::infinity();
        if (s == "-inf")
            return -std::numeric_limits<float>::infinity();
    }
    fail(std::string("expected a number, found ") + type_name(*m_pValue));
}

std::string JsonNodeC::as_text() const
{
    if (!m_pValue->is_string())
        fail(std::string("expected a text, found ") + type_name(*m_pValue));
    std::string bytes;
    if (!utf8_to_latin1(m_pValue->get_ref<const std::string&>(), bytes))
        fail("the text has a character above U+00FF, which a document cannot store");
    return bytes;
}

// Always throws. The number readers rely on this, as they have no return after their last call to
// it.
void JsonNodeC::fail(const std::string& message) const { throw JsonErrorC(m_sPath, message); }

} // namespace zx::tools
