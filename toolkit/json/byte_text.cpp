// Hexadecimal and base64 texts: see byte_text.h.
#include "toolkit/json/byte_text.h"

namespace zx::tools {

namespace {

// Converts bytes to hexadecimal or base64 text and back. The encoders accept any bytes; the
// decoders return nullopt at the first character or length that does not fit, never a partial
// result. Empty text decodes to an empty vector, which is not a failure.
constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr char BASE64_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int base64_value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string to_hex(const uint8_t* data, size_t size)
{
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += HEX_DIGITS[data[i] >> 4];
        out += HEX_DIGITS[data[i] & 15];
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_hex(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = hex_value(text[2 * i]);
        const int lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "3F" gives 3 and 15, so 3 << 4 | 15 = 63. Both letter cases are read, though to_hex
        // writes lower case only.
        out[i] = uint8_t(hi << 4 | lo);
    }
    return out;
}

std::string to_base64(const uint8_t* data, size_t size)
{
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        // Three bytes form one 24-bit number, cut into four 6-bit digits from the top. Bytes past
        // the end count as 0 here and their digits become '=' below.
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += BASE64_DIGITS[(v >> 18) & 63];
        out += BASE64_DIGITS[(v >> 12) & 63];
        out += i + 1 < size ? BASE64_DIGITS[(v >> 6) & 63] : '=';
        out += i + 2 < size ? BASE64_DIGITS[v & 63] : '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_base64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + size_t(k)];
            // Padding is accepted only as the third or fourth character of the final group.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Once a '=' was seen, any further digit is refused, so "QQ=A" fails.
            v[k] = pad ? -1 : base64_value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        const uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(uint8_t(bits >> 16));
        // Each '=' drops one byte from the end of the group. "QQ==" has the digits 16, 16, 0, 0,
        // hence bits 0x410000 and the single byte 0x41.
        if (pad < 2)
            out.push_back(uint8_t(bits >> 8));
        if (pad < 1)
            out.push_back(uint8_t(bits));
    }
    return out;
}

} // namespace zx::tools
