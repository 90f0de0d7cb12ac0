// Bytes as text in the document JSON: lower-case hexadecimal for raw chunk
// contents, base64 (RFC 4648, padded) for embedded files. Decoding rejects
// anything that is not exactly such a text. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zx::tools {

std::string to_hex(const uint8_t* data, size_t size);
std::optional<std::vector<uint8_t>> from_hex(const std::string& text);

std::string to_base64(const uint8_t* data, size_t size);
std::optional<std::vector<uint8_t>> from_base64(const std::string& text);

} // namespace zx::tools
