// Status codes shared by the document reader, the writer and every load and
// save operation. 0 and 1 are success; anything else stops the caller, which
// returns the code unchanged.
#pragma once

#include <cstdint>

constexpr int32_t CHUNK_OK = 0;         // success
constexpr int32_t CHUNK_END = 1;        // no further chunk here, or end of document
constexpr int32_t CHUNK_EOF = 2;        // stream at its end where a header was expected
constexpr int32_t CHUNK_ERR_OPEN = 3;   // nothing open, already open, cannot open
constexpr int32_t CHUNK_ERR_WRITE = 4;  // a writer could not write (writers only)
constexpr int32_t CHUNK_ERR_READ = 5;   // short read, or a chunk header that lies about its size
constexpr int32_t CHUNK_ERR_FORMAT = 6; // wrong signature, undecodable content

inline bool chunk_ok(int32_t status) { return status == CHUNK_OK || status == CHUNK_END; }

// Signature at the start of every document.
constexpr const char DOCUMENT_SIGNATURE[] = "TIRNA|ZORBANEX";
constexpr uint32_t DOCUMENT_SIGNATURE_LENGTH = 14;
