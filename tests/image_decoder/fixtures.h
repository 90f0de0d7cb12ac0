// Test pictures for the picture decoder, made while the tests run: rasters
// with known samples are written as PNM or raw files into a scratch folder
// and encoded with Debian's cjpeg and opj_compress; JP2 files with chosen
// colour boxes are assembled around those code streams in code. Each test
// process gets its own scratch folder, so CTest may run cases in parallel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builtin/image/picture_decoder.h"

namespace fixtures {

using BytesT = std::vector<uint8_t>;

// Samples of a picture, top row first, components interleaved.
struct RasterC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    int32_t m_i32Components = 0;
    int32_t m_i32Bits = 8;
    std::vector<uint32_t> m_rSamples;

    RasterC(int32_t width, int32_t height, int32_t components, int32_t bits = 8);
    uint32_t& at(int32_t x, int32_t y, int32_t c) {
        return m_rSamples[(size_t(y) * size_t(m_i32Width) + size_t(x)) * size_t(m_i32Components) +
                          size_t(c)];
    }
    uint32_t at(int32_t x, int32_t y, int32_t c) const {
        return m_rSamples[(size_t(y) * size_t(m_i32Width) + size_t(x)) * size_t(m_i32Components) +
                          size_t(c)];
    }
};

// Four quadrants of one colour each: top-left, top-right, bottom-left,
// bottom-right. Colours have as many entries as components.
RasterC quadrants(int32_t width, int32_t height, const std::vector<std::vector<uint32_t>>& colours,
                  int32_t bits = 8);
// A smooth colour pattern that exercises every sample value path.
RasterC gradient(int32_t width, int32_t height, int32_t components);

// Scratch folder of the running test process; removed at exit.
const std::filesystem::path& scratch();
BytesT read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const BytesT& bytes);

// cjpeg on a PPM (3 components) or PGM (1 component) of the raster.
// Fails the calling test (ADD_FAILURE) and returns nothing when it fails.
BytesT cjpeg(const RasterC& raster, const std::string& options);
// opj_compress with two resolutions (our pictures are small). Input is a
// PNM for 1 or 3 components of 8 or 16 bits, else a raw file described with
// -F (subsampling: "" or e.g. "@1x1:2x2:2x2"). extension: "j2k" or "jp2".
BytesT opj_compress(const RasterC& raster, const std::string& extension,
                    const std::string& subsampling = "", const std::string& options = "");

// A JP2 file around a code stream: signature, file type, header box (image
// header, then the given colour box body and any extra header boxes), code
// stream box.
BytesT jp2_file(const BytesT& code_stream, const BytesT& colour_body, int32_t width, int32_t height,
                int32_t components, int32_t bits, const BytesT& extra_header_boxes = {});
BytesT enumerated_colour(uint32_t enum_cs);
BytesT icc_colour(const BytesT& profile);
BytesT box(const char (&type)[5], const BytesT& body);

// Offset of the first SOF or SIZ marker, for forging headers.
size_t find_marker(const BytesT& data, uint8_t second_byte);
void put_u16(BytesT& data, size_t offset, uint32_t value);
void put_u32(BytesT& data, size_t offset, uint32_t value);

// Start of row y counted from the top of the picture in the bottom-up buffer.
const uint8_t* picture_row(const zx::DecodedPictureC& picture, int32_t y);

} // namespace fixtures
