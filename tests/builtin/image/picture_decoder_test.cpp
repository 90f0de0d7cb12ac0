// Picture decoder: format detection, the JPEG path (layout, greyscale and
// CMYK conversion, equality with libjpeg-turbo's own decoder) and bad input.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include "builtin/image/picture_decoder.h"
#include "tests/support/picture_fixtures.h"

namespace {

using fixtures::BytesT;
using zx::DecodedPictureC;
using zx::PictureFormatE;

const std::vector<std::vector<uint32_t>> RGB_QUADRANTS = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Best quality, chroma at full size: colours come back within a step or two.
const fixtures::JpegOptionsC FULL_CHROMA = {.m_i32Quality = 100, .m_i32LumaH = 1, .m_i32LumaV = 1};

struct NamedJpegOptionsC {
    const char* m_szName;
    fixtures::JpegOptionsC m_rOptions;
};

void expect_failure(const BytesT& data, const std::string& expected_error) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_FALSE(zx::decode_picture(data.data(), data.size(), picture, &error));
    EXPECT_EQ(error, expected_error);
    EXPECT_EQ(picture.m_pPixels, nullptr);
    EXPECT_EQ(picture.m_i32Width, 0);
    EXPECT_EQ(picture.m_i32BytesPerPixel, 0);
}

DecodedPictureC decode_ok(const BytesT& data) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_TRUE(zx::decode_picture(data.data(), data.size(), picture, &error)) << error;
    return picture;
}

void expect_pixel_near(const uint8_t* pixel, const std::vector<int>& expected, int tolerance,
                       const std::string& where) {
    for (size_t c = 0; c < expected.size(); ++c) {
        EXPECT_NEAR(int(pixel[c]), expected[c], tolerance) << where << " component " << c;
    }
}

// --- Format detection: the leading bytes decide, nothing else -------------

TEST(PictureFormatTest, LeadingBytesDecide) {
    struct CaseC {
        BytesT m_rBytes;
        PictureFormatE m_eFormat;
    };
    const CaseC cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormatE::JPEG},
        {{0xFF, 0xD8, 0xFF}, PictureFormatE::JPEG},
        {{0xFF, 0xD8}, PictureFormatE::UNKNOWN},
        {{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}, PictureFormatE::JP2},
        {{0, 0, 0, 12, 'j', 'P', '2', ' '}, PictureFormatE::UNKNOWN},
        {{0xFF, 0x4F, 0xFF, 0x51, 0x00}, PictureFormatE::J2K},
        {{0xFF, 0x4F, 0xFF, 0x52}, PictureFormatE::UNKNOWN},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PictureFormatE::UNKNOWN},
        {{}, PictureFormatE::UNKNOWN},
    };
    for (const CaseC& c : cases) {
        EXPECT_EQ(zx::detect_picture_format(c.m_rBytes.data(), c.m_rBytes.size()), c.m_eFormat)
            << "case with " << c.m_rBytes.size() << " bytes";
    }
    EXPECT_EQ(zx::detect_picture_format(nullptr, 12), PictureFormatE::UNKNOWN);
}

TEST(PictureDecoderTest, NoDataOrUnknownFormatFails) {
    expect_failure({}, "no picture data");
    expect_failure({0xFF, 0xD8}, "not a JPEG or JPEG-2000 picture");
    expect_failure({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0},
                   "not a JPEG or JPEG-2000 picture");

    DecodedPictureC picture;
    std::string error;
    EXPECT_FALSE(zx::decode_picture(nullptr, 100, picture, &error));
    EXPECT_EQ(error, "no picture data");
    // The error text is optional.
    EXPECT_FALSE(zx::decode_picture(nullptr, 0, picture));
}

TEST(PictureDecoderTest, FailureLeavesEarlierResultEmpty) {
    const BytesT jpeg = fixtures::encode_jpeg(fixtures::gradient(16, 16, 3));
    DecodedPictureC picture = decode_ok(jpeg);
    ASSERT_NE(picture.m_pPixels, nullptr);
    const BytesT broken(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    EXPECT_FALSE(zx::decode_picture(broken.data(), broken.size(), picture));
    EXPECT_EQ(picture.m_pPixels, nullptr);
    EXPECT_EQ(picture.byte_count(), 0u);
}

// --- JPEG layout: RGB, 3 bytes, bottom row first ---------------------------

TEST(JpegDecodeTest, ColourQuadrantsComeOutBottomUp) {
    const BytesT jpeg =
        fixtures::encode_jpeg(fixtures::quadrants(32, 32, RGB_QUADRANTS), FULL_CHROMA);
    const DecodedPictureC picture = decode_ok(jpeg);
    ASSERT_NE(picture.m_pPixels, nullptr);
    EXPECT_EQ(picture.m_i32Width, 32);
    EXPECT_EQ(picture.m_i32Height, 32);
    EXPECT_EQ(picture.m_i32BytesPerPixel, 3);
    EXPECT_EQ(picture.byte_count(), 32u * 32u * 3u);

    const uint8_t* first = picture.m_pPixels.get(); // bottom row of the picture
    const uint8_t* last = first + 31 * 32 * 3;      // top row
    expect_pixel_near(first + 4 * 3, {0, 0, 255}, 4, "bottom left");
    expect_pixel_near(first + 28 * 3, {255, 255, 255}, 4, "bottom right");
    expect_pixel_near(last + 4 * 3, {255, 0, 0}, 4, "top left");
    expect_pixel_near(last + 28 * 3, {0, 255, 0}, 4, "top right");
}

// Our scanline loop must give exactly what libjpeg-turbo's own API gives,
// for every coding the encoder offers and sizes off the MCU grid.
TEST(JpegDecodeTest, MatchesTurboJpegBottomUpDecode) {
    const NamedJpegOptionsC codings[] = {
        {"quality 90", {.m_i32Quality = 90}},
        {"luma sampled 2x1", {.m_i32LumaH = 2, .m_i32LumaV = 1}},
        {"progressive", {.m_bProgressive = true}},
        {"arithmetic", {.m_bArithmetic = true}},
        {"greyscale", {.m_bGreyscale = true}},
        {"full chroma, float DCT",
         {.m_i32Quality = 100, .m_i32LumaH = 1, .m_i32LumaV = 1, .m_bFloatDct = true}},
        {"restart every MCU row", {.m_i32RestartRows = 1}},
    };
    const fixtures::RasterC raster = fixtures::gradient(53, 37, 3);
    tjhandle turbo = tjInitDecompress();
    ASSERT_NE(turbo, nullptr);
    for (const auto& [option, coding] : codings) {
        const BytesT jpeg = fixtures::encode_jpeg(raster, coding);
        ASSERT_FALSE(jpeg.empty()) << option;
        std::vector<uint8_t> expected(53 * 37 * 3);
        ASSERT_EQ(tjDecompress2(turbo, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                                expected.data(), 53, 0, 37, TJPF_RGB, TJFLAG_BOTTOMUP),
                  0)
            << option << ": " << tjGetErrorStr2(turbo);
        const DecodedPictureC picture = decode_ok(jpeg);
        ASSERT_EQ(picture.byte_count(), expected.size()) << option;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), picture.m_pPixels.get()))
            << option;
    }
    tjDestroy(turbo);
}

// Greyscale pictures are converted to sRGB: three equal samples per pixel.
TEST(JpegDecodeTest, GreyscaleBecomesThreeEqualSamples) {
    struct CaseC {
        const char* m_szName;
        fixtures::RasterC m_rRaster;
        fixtures::JpegOptionsC m_rOptions;
        std::vector<int> m_rExpected; // top-left, top-right, bottom-left, bottom-right
    };
    const CaseC cases[] = {
        // Luma of red, green, blue, white.
        {"colour made grey",
         fixtures::quadrants(32, 32, RGB_QUADRANTS),
         {.m_i32Quality = 100, .m_bGreyscale = true},
         {76, 150, 29, 255}},
        {"grey input",
         fixtures::quadrants(32, 32, {{0}, {85}, {170}, {255}}),
         {.m_i32Quality = 100},
         {0, 85, 170, 255}},
    };
    for (const CaseC& c : cases) {
        const DecodedPictureC picture = decode_ok(fixtures::encode_jpeg(c.m_rRaster, c.m_rOptions));
        ASSERT_NE(picture.m_pPixels, nullptr) << c.m_szName;
        EXPECT_EQ(picture.m_i32BytesPerPixel, 3) << c.m_szName;
        const uint8_t* p = picture.m_pPixels.get();
        for (size_t i = 0; i < picture.byte_count(); i += 3) {
            ASSERT_TRUE(p[i] == p[i + 1] && p[i] == p[i + 2]) << c.m_szName << " at byte " << i;
        }
        const int xs[4] = {4, 28, 4, 28};
        const int ys[4] = {4, 4, 28, 28};
        for (int q = 0; q < 4; ++q) {
            EXPECT_NEAR(int(fixtures::picture_row(picture, ys[q])[xs[q] * 3]),
                        c.m_rExpected[size_t(q)], 3)
                << c.m_szName << " quadrant " << q;
        }
    }
}

// --- CMYK and YCCK JPEG files ---------------------------------------------

// Writes a CMYK JPEG through libjpeg: stored samples as given, with or
// without the Adobe marker, optionally YCCK-coded.
BytesT cmyk_jpeg(const fixtures::RasterC& raster, bool adobe_marker, bool ycck) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(raster.m_i32Width);
    info.image_height = JDIMENSION(raster.m_i32Height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(raster.m_i32Width) * 4);
    for (int32_t y = 0; y < raster.m_i32Height; ++y) {
        for (int32_t x = 0; x < raster.m_i32Width; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                row[size_t(x) * 4 + size_t(c)] = uint8_t(raster.at(x, y, c));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    BytesT out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

TEST(JpegDecodeTest, CmykAndYcckConvertToRgb) {
    // Ink amounts (0 = none) per quadrant: red, green, a half-black blue,
    // light cyan over some black.
    const std::vector<std::vector<uint32_t>> inks = {
        {0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 128}, {64, 0, 0, 32}};
    // (1 - C)(1 - K) etc. with 8-bit rounding.
    const std::vector<std::vector<int>> rgb = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 127}, {(191 * 223 + 127) / 255, 223, 223}};
    struct CaseC {
        const char* m_szName;
        bool m_bAdobe;
        bool m_bYcck;
    };
    const CaseC cases[] = {
        {"Adobe CMYK (inverted samples)", true, false},
        {"Adobe YCCK (inverted samples)", true, true},
        {"CMYK without Adobe marker (ink samples)", false, false},
    };
    for (const CaseC& c : cases) {
        std::vector<std::vector<uint32_t>> stored = inks;
        if (c.m_bAdobe) {
            for (auto& colour : stored) {
                for (uint32_t& v : colour) {
                    v = 255 - v;
                }
            }
        }
        const DecodedPictureC picture =
            decode_ok(cmyk_jpeg(fixtures::quadrants(32, 32, stored), c.m_bAdobe, c.m_bYcck));
        ASSERT_NE(picture.m_pPixels, nullptr) << c.m_szName;
        EXPECT_EQ(picture.m_i32BytesPerPixel, 3) << c.m_szName;
        const int xs[4] = {4, 28, 4, 28};
        const int ys[4] = {4, 4, 28, 28};
        for (size_t q = 0; q < 4; ++q) {
            expect_pixel_near(fixtures::picture_row(picture, ys[q]) + xs[q] * 3, rgb[q], 3,
                              std::string(c.m_szName) + " quadrant " + std::to_string(q));
        }
    }
}

// --- Bad JPEG input --------------------------------------------------------

// Data that ends early: where the end falls in the entropy data, libjpeg
// reports either the end of the file or the end of a data segment first.
void expect_cut_short(const BytesT& data, const std::string& what) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_FALSE(zx::decode_picture(data.data(), data.size(), picture, &error)) << what;
    EXPECT_TRUE(error == "JPEG: Premature end of JPEG file" ||
                error == "JPEG: Corrupt JPEG data: premature end of data segment")
        << what << ": " << error;
    EXPECT_EQ(picture.m_pPixels, nullptr) << what;
}

// A file cut inside its entropy data fails, wherever the cut falls.
TEST(JpegDecodeTest, TruncatedFileFails) {
    const BytesT jpeg = fixtures::encode_jpeg(fixtures::gradient(64, 64, 3), {.m_i32Quality = 90});
    ASSERT_GT(jpeg.size(), 400u);
    const size_t start_of_scan = fixtures::find_marker(jpeg, 0xDA);
    const size_t lengths[] = {start_of_scan + 20, jpeg.size() / 2, jpeg.size() - 3};
    for (size_t length : lengths) {
        expect_cut_short(BytesT(jpeg.begin(), jpeg.begin() + long(length)),
                         "cut at " + std::to_string(length));
    }
    // Before the scan nothing can be mistaken for a segment end.
    for (size_t length : {size_t(3), start_of_scan}) {
        expect_failure(BytesT(jpeg.begin(), jpeg.begin() + long(length)),
                       "JPEG: Premature end of JPEG file");
    }
}

// Whole scans without the end marker (FF D9) decode to the pixels of the
// whole file; a cut anywhere before the last scan's data ends fails: inside
// entropy data, inside a marker segment, or between two scans of a
// progressive or multi-scan file.
TEST(JpegDecodeTest, MissingEndMarkerDecodesCutScansFail) {
    const NamedJpegOptionsC codings[] = {
        {"quality 90", {.m_i32Quality = 90}},
        {"progressive", {.m_bProgressive = true}},
        {"restart every MCU row", {.m_i32RestartRows = 1}},
        {"greyscale", {.m_bGreyscale = true}},
        {"luma sampled 2x2, progressive",
         {.m_i32LumaH = 2, .m_i32LumaV = 2, .m_bProgressive = true}},
    };
    const fixtures::RasterC raster = fixtures::gradient(40, 24, 3);
    for (const auto& [option, coding] : codings) {
        SCOPED_TRACE(option);
        const BytesT jpeg = fixtures::encode_jpeg(raster, coding);
        ASSERT_GT(jpeg.size(), 2u);
        ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
        ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
        const DecodedPictureC whole = decode_ok(jpeg);
        ASSERT_NE(whole.m_pPixels, nullptr);
        for (size_t dropped : {size_t(1), size_t(2)}) {
            const DecodedPictureC picture = decode_ok(BytesT(jpeg.begin(), jpeg.end() - long(dropped)));
            ASSERT_EQ(picture.byte_count(), whole.byte_count()) << dropped;
            EXPECT_TRUE(std::equal(whole.m_pPixels.get(), whole.m_pPixels.get() + whole.byte_count(),
                                   picture.m_pPixels.get()))
                << dropped << " bytes dropped";
        }
        const size_t start_of_scan = fixtures::find_marker(jpeg, 0xDA);
        for (size_t length = start_of_scan; length + 2 < jpeg.size(); ++length) {
            DecodedPictureC picture;
            std::string error;
            EXPECT_FALSE(zx::decode_picture(jpeg.data(), length, picture, &error)) << "cut at " << length;
            EXPECT_FALSE(error.empty()) << "cut at " << length;
            EXPECT_EQ(picture.m_pPixels, nullptr) << "cut at " << length;
        }
    }
}

// Arithmetic-coded data cut short cannot be told from whole data without its
// end marker (the decoder pads it with zeros unasked), so there the missing
// marker still fails.
TEST(JpegDecodeTest, ArithmeticCodedFileWithoutEndMarkerFails) {
    const BytesT jpeg = fixtures::encode_jpeg(fixtures::gradient(40, 24, 3), {.m_bArithmetic = true});
    ASSERT_GT(jpeg.size(), 2u);
    decode_ok(jpeg);
    expect_failure(BytesT(jpeg.begin(), jpeg.end() - 2), "JPEG: Premature end of JPEG file");
}

TEST(JpegDecodeTest, HeaderSizesBeyondTheLimitFailBeforeDecoding) {
    const BytesT jpeg = fixtures::encode_jpeg(fixtures::gradient(16, 16, 3));
    const size_t frame = fixtures::find_marker(jpeg, 0xC0); // baseline SOF
    struct CaseC {
        uint32_t m_ui32Width;
        uint32_t m_ui32Height;
        const char* m_szError;
    };
    const CaseC cases[] = {
        {60000, 60000, "picture too large: 60000 x 60000"},
        {16385, 1, "picture too large: 16385 x 1"},
        {1, 16385, "picture too large: 1 x 16385"},
        {9000, 8000, "picture too large: 9000 x 8000"}, // 72 million pixels
        // 60 million pixels, but its power-of-two texture is 16384 x 8192.
        {10923, 5462, "picture too large: 10923 x 5462"},
        {16, 0, "JPEG: Empty JPEG image (DNL not supported)"},
    };
    for (const CaseC& c : cases) {
        BytesT forged = jpeg;
        fixtures::put_u16(forged, frame + 5, c.m_ui32Height);
        fixtures::put_u16(forged, frame + 7, c.m_ui32Width);
        expect_failure(forged, c.m_szError);
    }
    // The limit itself is accepted; the forged picture then runs out of data.
    // 10922 x 5462 rounds to 8192 x 8192, just at the limit too.
    for (const auto& [w, h] : {std::pair{16384, 4096}, {10922, 5462}}) {
        BytesT forged = jpeg;
        fixtures::put_u16(forged, frame + 5, uint32_t(h));
        fixtures::put_u16(forged, frame + 7, uint32_t(w));
        expect_cut_short(forged, std::to_string(w) + " x " + std::to_string(h));
    }
}

// Damaged bytes anywhere either fail with a reason or give a whole picture
// of the header's size; never a crash (the sanitizer build runs this too).
TEST(JpegDecodeTest, DamagedBytesNeverCrash) {
    const BytesT jpeg =
        fixtures::encode_jpeg(fixtures::gradient(48, 32, 3), {.m_bProgressive = true});
    std::mt19937 random(20240501);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        BytesT damaged = jpeg;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) {
            damaged[2 + random() % (damaged.size() - 2)] = uint8_t(random());
        }
        DecodedPictureC picture;
        std::string error;
        if (zx::decode_picture(damaged.data(), damaged.size(), picture, &error)) {
            EXPECT_NE(picture.m_pPixels, nullptr);
            EXPECT_EQ(picture.m_i32BytesPerPixel, 3);
            EXPECT_LE(picture.byte_count(), size_t(zx::PICTURE_MAX_PIXELS) * 3);
        } else {
            ++failures;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(picture.m_pPixels, nullptr);
        }
    }
    EXPECT_GT(failures, 0);
}

// The decoder keeps no state between calls: pictures decoded on several
// threads at once come out as they do alone.
TEST(PictureDecoderTest, DecodesOnSeveralThreadsAtOnce) {
    const BytesT jpeg = fixtures::encode_jpeg(fixtures::gradient(64, 48, 3));
    const BytesT j2k = fixtures::encode_jpeg2000(fixtures::gradient(64, 48, 3), OPJ_CODEC_J2K);
    const DecodedPictureC jpeg_alone = decode_ok(jpeg);
    const DecodedPictureC j2k_alone = decode_ok(j2k);
    ASSERT_NE(j2k_alone.m_pPixels, nullptr);
    std::vector<int> same(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < same.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const BytesT& data = t % 2 == 0 ? jpeg : j2k;
                const DecodedPictureC& alone = t % 2 == 0 ? jpeg_alone : j2k_alone;
                DecodedPictureC picture;
                if (zx::decode_picture(data.data(), data.size(), picture) &&
                    picture.byte_count() == alone.byte_count() &&
                    std::equal(alone.m_pPixels.get(), alone.m_pPixels.get() + alone.byte_count(),
                               picture.m_pPixels.get())) {
                    ++same[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(same, std::vector<int>(4, 10));
}

} // namespace
