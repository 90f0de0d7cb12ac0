// Test pictures for the picture decoder, made while the tests run: rasters
// with known samples are encoded in the test process with libjpeg's and
// OpenJPEG's encoders, so they come out alike on every platform; JP2 files
// with chosen colour boxes are assembled around those code streams in code.
// Each test process gets its own scratch folder for files it must read from
// disk, so CTest may run cases in parallel.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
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

// How encode_jpeg codes a picture. The defaults are libjpeg's: quality 75,
// colour as YCbCr with chroma at half size both ways, sequential Huffman
// coding with the integer DCT, no restart markers.
struct JpegOptionsC {
    int32_t m_i32Quality = 75;
    // Sampling factors of the first component, every other one then 1x1;
    // 0 keeps libjpeg's.
    int32_t m_i32LumaH = 0;
    int32_t m_i32LumaV = 0;
    bool m_bGreyscale = false;   // colour input stored as one grey component
    bool m_bProgressive = false; // libjpeg's simple progression script
    bool m_bArithmetic = false;
    bool m_bFloatDct = false;
    int32_t m_i32RestartRows = 0; // a restart marker after every n rows of MCUs
};
// A JPEG file of an 8-bit raster of 1 (grey) or 3 (RGB) components. Fails
// the calling test (ADD_FAILURE) and returns nothing when libjpeg fails.
BytesT encode_jpeg(const RasterC& raster, const JpegOptionsC& options = {});

struct Jpeg2000OptionsC {
    // Sampling step (dx, dy) of each component, kept from the raster's
    // full-size samples; empty: every component at full size.
    std::vector<std::pair<int32_t, int32_t>> m_rSteps = {};
    // The reversible colour transform over the first three components, as
    // OpenJPEG's own tool applies it to pictures of three or more components
    // when none is subsampled.
    bool m_bColourTransform = true;
};
// A lossless (reversible wavelet, one layer) JPEG-2000 picture with two
// resolutions, as our pictures are small: a raw code stream (OPJ_CODEC_J2K)
// or a JP2 file (OPJ_CODEC_JP2, colour box sRGB, or grey below 3
// components). Fails the calling test and returns nothing when OpenJPEG
// fails.
BytesT encode_jpeg2000(const RasterC& raster, OPJ_CODEC_FORMAT format,
                       const Jpeg2000OptionsC& options = {});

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
