// Helpers of the chunk reader and writer tests: raw document bytes built by
// hand (so malformed layouts can be written), temporary files, and a reader
// of either kind opened on the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/file_chunk_reader.h"
#include "foundation/memory_chunk_reader.h"

namespace zxtest {

class BytesC {
public:
    BytesC& signature() { return text(DOCUMENT_SIGNATURE); }
    BytesC& u8(uint8_t v)
    {
        m_rBytes.push_back(v);
        return *this;
    }
    BytesC& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    BytesC& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    BytesC& text(const std::string& s)
    {
        m_rBytes.insert(m_rBytes.end(), s.begin(), s.end());
        return *this;
    }
    // A string field: u16 length, then the bytes.
    BytesC& field(const std::string& s) { return u16(static_cast<uint16_t>(s.size())).text(s); }
    BytesC& header(uint32_t id, uint32_t version, uint32_t size) { return u32(id).u32(version).u32(size); }

    const std::vector<uint8_t>& bytes() const { return m_rBytes; }
    size_t size() const { return m_rBytes.size(); }

private:
    std::vector<uint8_t> m_rBytes;
};

// A file under the test's temporary folder, removed when done.
class TempFileC {
public:
    explicit TempFileC(const std::string& stem)
    {
        std::random_device rd;
        m_rPath = std::filesystem::temp_directory_path() /
                  (stem + "-" + std::to_string(rd()) + "-" + std::to_string(rd()) + ".dmo");
    }
    ~TempFileC()
    {
        std::error_code ec;
        std::filesystem::remove(m_rPath, ec);
    }
    TempFileC(const TempFileC&) = delete;
    TempFileC& operator=(const TempFileC&) = delete;

    void write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(m_rPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read() const
    {
        std::ifstream in(m_rPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string path() const { return m_rPath.string(); }

private:
    std::filesystem::path m_rPath;
};

enum class ReaderKindE { FILE, MEMORY };

inline const char* reader_kind_name(ReaderKindE kind) { return kind == ReaderKindE::FILE ? "File" : "Memory"; }

// A reader of the given kind opened on a copy of the bytes; keeps the file or
// the memory block alive as long as the reader.
class OpenedReaderC {
public:
    OpenedReaderC(ReaderKindE kind, const std::vector<uint8_t>& bytes, ClassRegistryC* registry = nullptr)
        : m_rBytes(bytes), m_rFile("zx-reader")
    {
        if (kind == ReaderKindE::FILE) {
            m_rFile.write(m_rBytes);
            auto reader = std::make_unique<FileChunkReaderC>(registry);
            m_i32OpenStatus = reader->open(m_rFile.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
            m_pReader = std::move(reader);
        } else {
            auto reader = std::make_unique<MemoryChunkReaderC>(registry);
            m_i32OpenStatus = reader->open_memory(m_rBytes.data(), static_cast<uint32_t>(m_rBytes.size()),
                                                  DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
            m_pReader = std::move(reader);
        }
    }

    ChunkReaderC* operator->() const { return m_pReader.get(); }
    ChunkReaderC* get() const { return m_pReader.get(); }
    int32_t open_status() const { return m_i32OpenStatus; }

private:
    std::vector<uint8_t> m_rBytes;
    TempFileC m_rFile;
    std::unique_ptr<ChunkReaderC> m_pReader;
    int32_t m_i32OpenStatus = -1;
};

} // namespace zxtest
