// Picture decoder, JPEG-2000 path: JP2 files and raw code streams, sample
// precision and byte order, colour spaces and their conversion to sRGB,
// component sizes, and bad input.
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "builtin/image/picture_decoder.h"
#include "tests/support/picture_fixtures.h"

namespace {

using fixtures::BytesT;
using fixtures::RasterC;
using zx::DecodedPictureC;

// Numbers that the colour box of a JP2 file uses to name its colour space. CIELAB and e-sRGB
// appear here just to check that they are refused.
constexpr uint32_t ENUM_CMYK = 12;
constexpr uint32_t ENUM_CIELAB = 14;
constexpr uint32_t ENUM_SRGB = 16;
constexpr uint32_t ENUM_GREY = 17;
constexpr uint32_t ENUM_SYCC = 18;
constexpr uint32_t ENUM_ESRGB = 20;
constexpr uint32_t ENUM_EYCC = 24;

// A failed decode is reported with the decoder's message but does not stop the caller, which gets
// back whatever the picture holds. Tests that go on to read pixels therefore assert that the
// pointer is set, or go through pixels_of.
DecodedPictureC decode_ok(const BytesT& data) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_TRUE(zx::decode_picture(data.data(), data.size(), picture, &error)) << error;
    return picture;
}

// A refusal has three parts: the call returns false, the message matches to the letter, and no
// pixels are left in the picture.
void expect_failure(const BytesT& data, const std::string& expected_error) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_FALSE(zx::decode_picture(data.data(), data.size(), picture, &error));
    EXPECT_EQ(error, expected_error);
    EXPECT_EQ(picture.m_pPixels, nullptr);
}

// For failures whose wording partly comes from a library: the caller gets the message and compares
// only its prefix.
std::string failure_text(const BytesT& data) {
    DecodedPictureC picture;
    std::string error;
    EXPECT_FALSE(zx::decode_picture(data.data(), data.size(), picture, &error));
    EXPECT_EQ(picture.m_pPixels, nullptr);
    return error;
}

// The bytes a raster must decode to when kept as it is: bottom row first,
// ceil(bits / 8) bytes per sample, most significant first.
BytesT packed_bottom_up(const RasterC& raster) {
    // Rounds up to whole bytes: 8 bits take 1 byte, 12 and 16 bits take 2.
    const int32_t bytes = (raster.m_i32Bits + 7) / 8;
    BytesT out;
    // Raster row 0 is the top one, so counting down puts the bottom row first.
    for (int32_t y = raster.m_i32Height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < raster.m_i32Width; ++x) {
            for (int32_t c = 0; c < raster.m_i32Components; ++c) {
                // Starts with the highest byte, so a 16-bit 0x1234 is written as 0x12, 0x34.
                for (int32_t b = bytes - 1; b >= 0; --b) {
                    out.push_back(uint8_t(raster.at(x, y, c) >> (8 * b)));
                }
            }
        }
    }
    return out;
}

BytesT pixels_of(const DecodedPictureC& picture) {
    // Without pixels the result is empty, so the comparison after a failed decode reports a
    // mismatch instead of reading through null.
    if (picture.m_pPixels == nullptr) {
        return {};
    }
    return BytesT(picture.m_pPixels.get(), picture.m_pPixels.get() + picture.byte_count());
}

// Pixel at the centre of each quadrant of a 32 x 32 picture, in the
// quadrant order of fixtures::quadrants.
std::vector<std::vector<int>> quadrant_centres(const DecodedPictureC& picture) {
    std::vector<std::vector<int>> out;
    // Quadrants are 16 pixels wide and high, so their centres lie at 8 and 24. The pairs run
    // top-left, top-right, bottom-left, bottom-right. Sampling far from the borders keeps
    // neighbouring quadrants out of the result.
    const int xs[4] = {8, 24, 8, 24};
    const int ys[4] = {8, 8, 24, 24};
    for (int q = 0; q < 4; ++q) {
        // The picture must have pixels, as nothing is checked here. The values collected are
        // bytes, which equal samples only for 8-bit pictures.
        const uint8_t* p =
            fixtures::picture_row(picture, ys[q]) + xs[q] * picture.m_i32BytesPerPixel;
        out.emplace_back(p, p + picture.m_i32BytesPerPixel);
    }
    return out;
}

void expect_near(const std::vector<std::vector<int>>& actual,
                 const std::vector<std::vector<int>>& expected, int tolerance,
                 const std::string& name) {
    // The size checks are assertions because the loops index both lists together. A failed one
    // leaves this helper only; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t q = 0; q < actual.size(); ++q) {
        ASSERT_EQ(actual[q].size(), expected[q].size()) << name;
        for (size_t c = 0; c < actual[q].size(); ++c) {
            EXPECT_NEAR(actual[q][c], expected[q][c], tolerance)
                << name << " quadrant " << q << " component " << c;
        }
    }
}

// --- Pictures kept as they are ---------------------------------------------

// Lossless code streams decode to exactly the samples put in, rows
// bottom-up, components interleaved, each sample in ceil(bits / 8) bytes
// most significant first.
TEST(Jpeg2000DecodeTest, KeptSamplesMatchExactly) {
    struct CaseC {
        const char* m_szName;
        RasterC m_rRaster;
        OPJ_CODEC_FORMAT m_eFormat;
        int32_t m_i32BytesPerPixel;
    };
    // Samples such as 0x00FF, 0x0102 and 0x8001 have unlike high and low bytes, so swapped bytes
    // or a lost half would change the result.
    RasterC rgb16 = fixtures::quadrants(
        32, 32,
        {{0x1234, 0xABCD, 0x00FF}, {0xFFFF, 0, 0x8001}, {1, 2, 3}, {0xFEDC, 0x0102, 0x7FFF}}, 16);
    // The largest sample is 0x0FFF, the top of the 12-bit range. These values are expected back
    // unscaled in two bytes, hence 6 bytes per pixel for three components.
    RasterC rgb12 = fixtures::quadrants(
        32, 32, {{0x0ABC, 0x0123, 0x0FFF}, {0, 0x0800, 1}, {0x0555, 0x0AAA, 0x0FF0}, {7, 8, 9}},
        12);
    // Alpha differs between the quadrants and is not tied to the colour, so multiplying it in,
    // dropping it or moving it would show.
    RasterC rgba = fixtures::quadrants(
        32, 32, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}});
    const CaseC cases[] = {
        {"8-bit RGB code stream", fixtures::gradient(37, 29, 3), OPJ_CODEC_J2K, 3},
        {"8-bit RGB JP2 file", fixtures::gradient(37, 29, 3), OPJ_CODEC_JP2, 3},
        {"16-bit RGB JP2 file", rgb16, OPJ_CODEC_JP2, 6},
        {"16-bit RGB code stream", rgb16, OPJ_CODEC_J2K, 6},
        {"12-bit RGB code stream", rgb12, OPJ_CODEC_J2K, 6},
        {"RGBA code stream", rgba, OPJ_CODEC_J2K, 4},
    };
    // The whole buffer is compared, not just some pixels. The 37 x 29 gradients have odd sides and
    // 3 bytes per pixel, so padding at the end of a row would also make the comparison fail.
    for (const CaseC& c : cases) {
        const DecodedPictureC picture =
            decode_ok(fixtures::encode_jpeg2000(c.m_rRaster, c.m_eFormat));
        EXPECT_EQ(picture.m_i32Width, c.m_rRaster.m_i32Width) << c.m_szName;
        EXPECT_EQ(picture.m_i32Height, c.m_rRaster.m_i32Height) << c.m_szName;
        EXPECT_EQ(picture.m_i32BytesPerPixel, c.m_i32BytesPerPixel) << c.m_szName;
        EXPECT_EQ(pixels_of(picture), packed_bottom_up(c.m_rRaster)) << c.m_szName;
    }
}

TEST(Jpeg2000DecodeTest, SixteenBitSamplesAreMostSignificantByteFirst) {
    // Only the left quadrants hold values, and they differ: the top one must come out through
    // picture_row and the bottom one at the very start of the buffer. This checks row order and
    // byte order together.
    const RasterC raster = fixtures::quadrants(
        32, 32, {{0x1234, 0xABCD, 0x00FF}, {0, 0, 0}, {0x0102, 0x0304, 0x0506}, {0, 0, 0}}, 16);
    const DecodedPictureC picture = decode_ok(fixtures::encode_jpeg2000(raster, OPJ_CODEC_JP2));
    ASSERT_NE(picture.m_pPixels, nullptr);
    ASSERT_EQ(picture.m_i32BytesPerPixel, 6);
    // The buffer opens with the bottom-left quadrant.
    const BytesT first(picture.m_pPixels.get(), picture.m_pPixels.get() + 6);
    EXPECT_EQ(first, (BytesT{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
    const uint8_t* top = fixtures::picture_row(picture, 0);
    EXPECT_EQ(BytesT(top, top + 6), (BytesT{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}));
}

// --- Pictures converted to sRGB: three 8-bit samples -------------------------

TEST(Jpeg2000DecodeTest, GreyBecomesThreeEqualEightBitSamples) {
    struct CaseC {
        const char* m_szName;
        RasterC m_rRaster;
        OPJ_CODEC_FORMAT m_eFormat;
        // One grey level per quadrant, spread to three samples below. The deeper cases need real
        // rounding: 1000 * 255 / 4095 = 62.27 gives 62, but 2048 * 255 / 4095 = 127.53 gives 128,
        // where cutting off the fraction would give 127. Likewise 0x8000 * 255 / 65535 = 127.502
        // gives 128.
        std::vector<int> m_rExpected;
    };
    const CaseC cases[] = {
        {"8-bit grey JP2 file",
         fixtures::quadrants(32, 32, {{0}, {85}, {170}, {255}}),
         OPJ_CODEC_JP2,
         {0, 85, 170, 255}},
        {"8-bit grey code stream",
         fixtures::quadrants(32, 32, {{0}, {85}, {170}, {255}}),
         OPJ_CODEC_J2K,
         {0, 85, 170, 255}},
        // v * 255 / 4095, rounded.
        {"12-bit grey code stream",
         fixtures::quadrants(32, 32, {{0}, {1000}, {2048}, {4095}}, 12),
         OPJ_CODEC_J2K,
         {0, 62, 128, 255}},
        // v * 255 / 65535, rounded.
        {"16-bit grey JP2 file",
         fixtures::quadrants(32, 32, {{0x0101}, {0x8000}, {0xFEFF}, {0xFFFF}}, 16),
         OPJ_CODEC_JP2,
         {1, 128, 254, 255}},
        // Grey with alpha: the conversion keeps the colour only.
        {"grey and alpha code stream",
         fixtures::quadrants(32, 32, {{0, 255}, {85, 0}, {170, 9}, {255, 255}}),
         OPJ_CODEC_J2K,
         {0, 85, 170, 255}},
    };
    for (const CaseC& c : cases) {
        const DecodedPictureC picture =
            decode_ok(fixtures::encode_jpeg2000(c.m_rRaster, c.m_eFormat));
        ASSERT_NE(picture.m_pPixels, nullptr) << c.m_szName;
        EXPECT_EQ(picture.m_i32BytesPerPixel, 3) << c.m_szName;
        EXPECT_EQ(picture.m_i32Width, 32) << c.m_szName;
        std::vector<std::vector<int>> expected;
        for (int v : c.m_rExpected) {
            expected.push_back({v, v, v});
        }
        // A tolerance of 0 means that even a rounding difference of one level fails.
        expect_near(quadrant_centres(picture), expected, 0, c.m_szName);
        // Goes through the whole buffer three bytes at a time, since the centres alone would miss
        // a tint elsewhere, for example along a quadrant border.
        const uint8_t* p = picture.m_pPixels.get();
        for (size_t i = 0; i < picture.byte_count(); i += 3) {
            ASSERT_TRUE(p[i] == p[i + 1] && p[i] == p[i + 2]) << c.m_szName << " byte " << i;
        }
    }
}

// JP2 colour boxes decide the conversion. Each case wraps a lossless code
// stream of known samples in a JP2 file with the given colour space.
TEST(Jpeg2000DecodeTest, ColourSpacesConvertToSrgb) {
    struct CaseC {
        const char* m_szName;
        uint32_t m_ui32EnumCs;
        std::vector<std::vector<uint32_t>> m_rSamples;
        std::vector<std::vector<int>> m_rExpected;
        // The largest difference allowed per byte: 0 where the result is exact, 2 for the YCC
        // cases, whose inputs were already rounded to whole numbers.
        int m_iTolerance;
    };
    // sYCC of red, green, blue, mid grey: Y = .299 R + .587 G + .114 B,
    // Cb = 128 + (B - Y) / 1.772, Cr = 128 + (R - Y) / 1.402.
    const std::vector<std::vector<uint32_t>> ycc = {
        {76, 85, 255}, {150, 44, 21}, {29, 255, 107}, {128, 128, 128}};
    // Traced for red: Y = .299 * 255 = 76.2, Cb = 128 - 76.2 / 1.772 = 85.0 and Cr = 128 + 178.8 /
    // 1.402 = 255.5, stored as 76, 85 and 255. Turning these back cannot hit 255, 0, 0 exactly in
    // general, so the comparison allows a small error.
    const std::vector<std::vector<int>> ycc_rgb = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
    // The CMYK row works out as (255 - ink) * (255 - K) / 255. For {64, 0, 0, 32} red is 191 * 223
    // / 255 = 167.03, so 167, while green and blue are 223. For {255, 255, 0, 128} blue is 255 *
    // 127 / 255 = 127. Full ink is therefore 255, not 0.
    const CaseC cases[] = {
        {"sRGB stays",
         ENUM_SRGB,
         {{1, 2, 3}, {250, 128, 0}, {0, 0, 255}, {77, 66, 55}},
         {{1, 2, 3}, {250, 128, 0}, {0, 0, 255}, {77, 66, 55}},
         0},
        {"sRGB with alpha keeps 4 samples",
         ENUM_SRGB,
         {{1, 2, 3, 4}, {250, 128, 0, 255}, {0, 0, 255, 0}, {77, 66, 55, 44}},
         {{1, 2, 3, 4}, {250, 128, 0, 255}, {0, 0, 255, 0}, {77, 66, 55, 44}},
         0},
        {"grey",
         ENUM_GREY,
         {{0}, {85}, {170}, {255}},
         {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}},
         0},
        {"sYCC", ENUM_SYCC, ycc, ycc_rgb, 2},
        {"e-YCC", ENUM_EYCC, ycc, ycc_rgb, 2},
        // Ink amounts: (1 - C)(1 - K) and its likes.
        {"CMYK",
         ENUM_CMYK,
         {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 128}, {64, 0, 0, 32}},
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 127}, {167, 223, 223}},
         0},
    };
    for (const CaseC& c : cases) {
        const RasterC raster = fixtures::quadrants(32, 32, c.m_rSamples);
        // The code stream's own component transform stays off because the samples are already in
        // the space that the colour box names. The box alone then decides what the decoder makes
        // of them.
        const BytesT stream =
            fixtures::encode_jpeg2000(raster, OPJ_CODEC_J2K, {.m_bColourTransform = false});
        const BytesT jp2 = fixtures::jp2_file(stream, fixtures::enumerated_colour(c.m_ui32EnumCs),
                                              32, 32, raster.m_i32Components, 8);
        const DecodedPictureC picture = decode_ok(jp2);
        ASSERT_NE(picture.m_pPixels, nullptr) << c.m_szName;
        // The expected rows also give the pixel size: four bytes where sRGB keeps its alpha, three
        // in the other cases, including CMYK with its four inputs.
        EXPECT_EQ(picture.m_i32BytesPerPixel, int32_t(c.m_rExpected[0].size())) << c.m_szName;
        expect_near(quadrant_centres(picture), c.m_rExpected, c.m_iTolerance, c.m_szName);
    }
}

TEST(Jpeg2000DecodeTest, ColourSpacesWithoutConversionFail) {
    const RasterC raster = fixtures::gradient(32, 32, 3);
    const BytesT stream = fixtures::encode_jpeg2000(raster, OPJ_CODEC_J2K);
    // Three components would suit CIELAB and e-sRGB alike, so the refusal must come from the
    // colour space itself and not from a component count.
    expect_failure(
        fixtures::jp2_file(stream, fixtures::enumerated_colour(ENUM_CIELAB), 32, 32, 3, 8),
        "unsupported colour space");
    expect_failure(
        fixtures::jp2_file(stream, fixtures::enumerated_colour(ENUM_ESRGB), 32, 32, 3, 8),
        "unsupported colour space");
    // Here the colour space has a conversion but the picture does not fit it: one component for
    // YCC, and below three for CMYK. The message names the count that is needed.
    const BytesT grey = fixtures::encode_jpeg2000(fixtures::gradient(32, 32, 1), OPJ_CODEC_J2K);
    expect_failure(fixtures::jp2_file(grey, fixtures::enumerated_colour(ENUM_SYCC), 32, 32, 1, 8),
                   "colour conversion failed: YCC needs 3 components");
    expect_failure(fixtures::jp2_file(stream, fixtures::enumerated_colour(ENUM_CMYK), 32, 32, 3, 8),
                   "colour conversion failed: CMYK needs 4 components");
}

// --- Embedded ICC profiles --------------------------------------------------

BytesT saved_profile(cmsHPROFILE profile) {
    // The first call has no buffer and only reports the size; the second fills a buffer of that
    // size. The profile is closed here, so the caller hands it over and must not use or close it
    // afterwards.
    cmsUInt32Number size = 0;
    EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    BytesT bytes(size);
    EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    cmsCloseProfile(profile);
    return bytes;
}

// Profiles with a linear (gamma 1) tone curve, so that a sample goes through
// the sRGB curve on its way out.
BytesT linear_grey_profile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    // The profile holds its own copy of the curve, so the curve can be freed before the profile is
    // saved.
    cmsFreeToneCurve(linear);
    return saved_profile(profile);
}

BytesT linear_rgb_profile() {
    cmsCIExyY white;
    // 6504 K is the D65 white point, and the primaries below are those of sRGB. The profile thus
    // differs from sRGB in its tone curve alone, and the expected values follow from
    // srgb_of_linear without any change of primaries.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // All three channels share one curve object, which is why it is freed once and not three
    // times.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saved_profile(profile);
}

// The sRGB encoding of a linear 8-bit value.
int srgb_of_linear(int v) {
    const double l = v / 255.0;
    // The curve is a straight line near black and a power above it. For 128, l = 0.502 lies on the
    // power part and gives s = 0.7367, so 188; for 32 the result is 99.
    const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return int(std::lround(s * 255));
}

TEST(Jpeg2000DecodeTest, IccProfilesAreAppliedWithLittleCms) {
    const std::vector<std::vector<int>> grey_expected = {
        {0, 0, 0},
        {srgb_of_linear(32), srgb_of_linear(32), srgb_of_linear(32)},
        {srgb_of_linear(128), srgb_of_linear(128), srgb_of_linear(128)},
        {255, 255, 255}};
    ASSERT_EQ(srgb_of_linear(128), 188); // far from the identity: the profile took effect

    // Black and white come out the same under either curve, so the two middle quadrants prove that
    // the profile was used: 32 must become 99 and 128 must become 188.
    const RasterC grey = fixtures::quadrants(32, 32, {{0}, {32}, {128}, {255}});
    const BytesT grey_file =
        fixtures::jp2_file(fixtures::encode_jpeg2000(grey, OPJ_CODEC_J2K),
                           fixtures::icc_colour(linear_grey_profile()), 32, 32, 1, 8);
    const DecodedPictureC grey_picture = decode_ok(grey_file);
    ASSERT_NE(grey_picture.m_pPixels, nullptr);
    EXPECT_EQ(grey_picture.m_i32BytesPerPixel, 3);
    expect_near(quadrant_centres(grey_picture), grey_expected, 2, "linear grey profile");

    // Equal red, green and blue keep the expected result neutral, so srgb_of_linear applies to
    // each channel. The levels stand in another order than in the grey picture.
    const RasterC rgb =
        fixtures::quadrants(32, 32, {{128, 128, 128}, {32, 32, 32}, {0, 0, 0}, {255, 255, 255}});
    const BytesT rgb_file =
        fixtures::jp2_file(fixtures::encode_jpeg2000(rgb, OPJ_CODEC_J2K),
                           fixtures::icc_colour(linear_rgb_profile()), 32, 32, 3, 8);
    const DecodedPictureC rgb_picture = decode_ok(rgb_file);
    ASSERT_NE(rgb_picture.m_pPixels, nullptr);
    EXPECT_EQ(rgb_picture.m_i32BytesPerPixel, 3);
    const int s128 = srgb_of_linear(128);
    const int s32 = srgb_of_linear(32);
    // A tolerance of 2 leaves room for rounding inside the colour library, far less than the 60
    // levels between 128 and its converted value 188.
    expect_near(quadrant_centres(rgb_picture),
                {{s128, s128, s128}, {s32, s32, s32}, {0, 0, 0}, {255, 255, 255}}, 2,
                "linear RGB profile");
}

TEST(Jpeg2000DecodeTest, UnusableIccProfilesFail) {
    const BytesT grey = fixtures::encode_jpeg2000(fixtures::gradient(32, 32, 1), OPJ_CODEC_J2K);
    // 200 equal bytes do not form a profile. Only the decoder's prefix is compared, as the words
    // after it are not fixed by this test.
    BytesT garbage(200, 0x5A);
    const std::string garbage_error =
        failure_text(fixtures::jp2_file(grey, fixtures::icc_colour(garbage), 32, 32, 1, 8));
    EXPECT_EQ(garbage_error.rfind("colour conversion failed: ", 0), 0u) << garbage_error;
    // This profile is valid in itself but describes RGB, while the picture has one component, so
    // the fit between the two has to be checked separately from opening the profile.
    expect_failure(
        fixtures::jp2_file(grey, fixtures::icc_colour(linear_rgb_profile()), 32, 32, 1, 8),
        "colour conversion failed: ICC profile does not fit the picture's components");
}

// --- Palettes ----------------------------------------------------------------

// A palette box and component mapping that turn a 1-component index picture
// into colours.
BytesT palette_boxes(const std::vector<std::vector<uint8_t>>& entries) {
    // The first entry sets the number of columns, so the list must not be empty, and the other
    // entries must be equally long or the box contents would no longer match its header.
    const size_t columns = entries[0].size();
    // The palette box opens with the number of entries in two bytes, high byte first, then the
    // number of columns in one. Four RGB entries give 0, 4, 3.
    BytesT palette = {uint8_t(entries.size() >> 8), uint8_t(entries.size()), uint8_t(columns)};
    for (size_t c = 0; c < columns; ++c) {
        // The depth byte stores the number of bits less one.
        palette.push_back(7); // 8-bit unsigned
    }
    for (const auto& entry : entries) {
        palette.insert(palette.end(), entry.begin(), entry.end());
    }
    BytesT mapping;
    for (size_t c = 0; c < columns; ++c) {
        // Four bytes per output channel: the component in two bytes, 1 for a lookup in the
        // palette, and the column. With three columns, index 0 is looked up three times and yields
        // red, green and blue.
        mapping.insert(mapping.end(), {0, 0, 1, uint8_t(c)}); // component 0 through column c
    }
    BytesT out = fixtures::box("pclr", palette);
    const BytesT cmap = fixtures::box("cmap", mapping);
    out.insert(out.end(), cmap.begin(), cmap.end());
    return out;
}

TEST(Jpeg2000DecodeTest, PalettesGiveTheirColours) {
    // The samples are palette row numbers, so quadrant 3 must show the fourth entry, 9, 8, 7, and
    // not a dark grey of level 3.
    const RasterC indices = fixtures::quadrants(32, 32, {{0}, {1}, {2}, {3}});
    const BytesT stream = fixtures::encode_jpeg2000(indices, OPJ_CODEC_J2K);
    const BytesT file =
        fixtures::jp2_file(stream, fixtures::enumerated_colour(ENUM_SRGB), 32, 32, 1, 8,
                           palette_boxes({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}}));
    const DecodedPictureC picture = decode_ok(file);
    ASSERT_NE(picture.m_pPixels, nullptr);
    EXPECT_EQ(picture.m_i32BytesPerPixel, 3);
    expect_near(quadrant_centres(picture), {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}}, 0,
                "palette");

    // The stream still has one component, but five palette columns turn it into five. The
    // component limit therefore has to apply to the picture after the palette, not only to the
    // code stream.
    const BytesT wide = fixtures::jp2_file(
        stream, fixtures::enumerated_colour(ENUM_SRGB), 32, 32, 1, 8,
        palette_boxes({{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}));
    expect_failure(wide, "too many components: 5");
}

// --- Component layout and header limits ------------------------------------

TEST(Jpeg2000DecodeTest, ComponentsMustShareOneSize) {
    const RasterC raster = fixtures::gradient(32, 32, 3);
    // Takes one pair of horizontal and vertical steps per component; a step of 2 halves that side.
    const auto subsampled = [&](std::vector<std::pair<int32_t, int32_t>> steps) {
        return fixtures::encode_jpeg2000(raster, OPJ_CODEC_J2K, {.m_rSteps = std::move(steps)});
    };
    expect_failure(subsampled({{1, 1}, {2, 2}, {2, 2}}), "components differ in size");
    // A difference in one direction of a single component is enough to be refused.
    expect_failure(subsampled({{1, 1}, {1, 1}, {1, 2}}), "components differ in size");
    // Every component subsampled alike is one size again.
    const DecodedPictureC picture = decode_ok(subsampled({{2, 2}, {2, 2}, {2, 2}}));
    EXPECT_EQ(picture.m_i32Width, 16);
    EXPECT_EQ(picture.m_i32Height, 16);
    // Five components of equal size pass the size rule and must still be stopped by the count.
    expect_failure(fixtures::encode_jpeg2000(fixtures::gradient(16, 16, 5), OPJ_CODEC_J2K),
                   "too many components: 5");
}

TEST(Jpeg2000DecodeTest, ForgedHeaderSizesFailBeforeDecoding) {
    const BytesT stream = fixtures::encode_jpeg2000(fixtures::gradient(32, 32, 3), OPJ_CODEC_J2K);
    // 0x51 is the second byte of the SIZ marker, whose segment holds the picture and tile sizes.
    // Xsiz starts at 6 because the marker, the segment length and the capabilities take two bytes
    // each.
    const size_t siz = fixtures::find_marker(stream, 0x51);
    // Offsets from the SIZ marker: Xsiz 6, Ysiz 10, XTsiz 22, YTsiz 26.
    struct CaseC {
        uint32_t m_ui32Width;
        uint32_t m_ui32Height;
        // Written as both tile width and tile height. Where it equals the larger picture side, a
        // single tile covers the picture, so only the size limit can be the cause of the failure.
        uint32_t m_ui32TileSide;
        const char* m_szError;
    };
    // 16385 x 16 shows that one long side is refused even with few pixels. 8000 x 8000 passes the
    // size limit and fails on 80 * 80 = 6400 tiles. 60000 x 60000 with side 236 would have 255 *
    // 255 tiles but must report its size, so that check comes first. A tile side of 0 has no tile
    // count and must end as an invalid header.
    const CaseC cases[] = {
        {60000, 60000, 60000, "picture too large: 60000 x 60000"},
        {16385, 16, 16385, "picture too large: 16385 x 16"},
        {9000, 8000, 9000, "picture too large: 9000 x 8000"},
        {10923, 5462, 10923, "picture too large: 10923 x 5462"}, // texture 16384 x 8192
        {8000, 8000, 100, "too many tiles: 6400"},
        {60000, 60000, 236, "picture too large: 60000 x 60000"},
        {32, 32, 0, "JPEG-2000: invalid code stream header"},
    };
    // Only the header numbers change; the coded data still belongs to a 32 x 32 picture. The JP2
    // wrapper goes on stating 32 x 32, so the limits must be tested against the code stream's
    // header, not just against the box.
    for (const CaseC& c : cases) {
        BytesT forged = stream;
        fixtures::put_u32(forged, siz + 6, c.m_ui32Width);
        fixtures::put_u32(forged, siz + 10, c.m_ui32Height);
        fixtures::put_u32(forged, siz + 22, c.m_ui32TileSide);
        fixtures::put_u32(forged, siz + 26, c.m_ui32TileSide);
        expect_failure(forged, c.m_szError);
        // The same code stream inside a JP2 file.
        expect_failure(
            fixtures::jp2_file(forged, fixtures::enumerated_colour(ENUM_SRGB), 32, 32, 3, 8),
            c.m_szError);
    }
}

TEST(Jpeg2000DecodeTest, TruncatedDataFails) {
    const BytesT stream = fixtures::encode_jpeg2000(fixtures::gradient(64, 64, 3), OPJ_CODEC_J2K);
    const BytesT file = fixtures::encode_jpeg2000(fixtures::gradient(64, 64, 3), OPJ_CODEC_JP2);
    // The SIZ segment of a three-component picture ends at byte 51, so 30 bytes stop in the middle
    // of it.
    expect_failure(BytesT(stream.begin(), stream.begin() + 30),
                   "JPEG-2000: invalid code stream header");
    // Both cuts leave a box that claims more bytes than remain, one near the start and one at the
    // end of the file. They must give the same message.
    expect_failure(BytesT(file.begin(), file.begin() + 60), "JPEG-2000: file is truncated");
    expect_failure(BytesT(file.begin(), file.end() - 10), "JPEG-2000: file is truncated");
    // A JP2 file whose boxes end before any code stream.
    const BytesT header_only =
        fixtures::jp2_file({}, fixtures::enumerated_colour(ENUM_SRGB), 64, 64, 3, 8);
    // The last 8 bytes are the length and type of the empty code stream box. Removing them leaves
    // complete boxes and nothing to decode, which must not be reported as truncation.
    expect_failure(BytesT(header_only.begin(), header_only.end() - 8), "JPEG-2000: no code stream");
    // Code streams cut short, alone or in a JP2 file whose box sizes agree:
    // OpenJPEG's own reason follows the prefix.
    const BytesT cut_stream(stream.begin(), stream.begin() + long(stream.size() * 2 / 3));
    // The wrapper is built around the stream after it was cut, so the box sizes are right and the
    // box check finds nothing. The loss can only be noticed while the code stream is decoded.
    const BytesT cut_file =
        fixtures::jp2_file(cut_stream, fixtures::enumerated_colour(ENUM_SRGB), 64, 64, 3, 8);
    // Losing just the last 10 bytes, among them the end marker, must also count as a failure and
    // not give a nearly complete picture.
    const BytesT nearly_whole(stream.begin(), stream.end() - 10);
    for (const BytesT* data : {&cut_stream, &nearly_whole, &cut_file}) {
        const std::string error = failure_text(*data);
        EXPECT_EQ(error.rfind("JPEG-2000: ", 0), 0u) << error;
        // The prefix is 11 characters long, so a longer message proves that some reason follows
        // it.
        EXPECT_GT(error.size(), 11u) << error;
    }
}

TEST(Jpeg2000DecodeTest, DamagedBytesNeverCrash) {
    const BytesT sources[] = {
        fixtures::encode_jpeg2000(fixtures::gradient(40, 24, 3), OPJ_CODEC_JP2),
        fixtures::encode_jpeg2000(fixtures::gradient(40, 24, 1), OPJ_CODEC_J2K)};
    // With a fixed seed the generator gives the same sequence on each run, so a failing round can
    // be repeated.
    std::mt19937 random(20240502);
    int failures = 0;
    for (const BytesT& source : sources) {
        for (int round = 0; round < 150; ++round) {
            BytesT damaged = source;
            // Between 1 and 4 bytes are replaced. The new value may equal the old one and a
            // position may come up twice, so a round can leave the data unchanged.
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i) {
                // Positions start at 8, which keeps the start marker of the raw stream and the
                // first box's length and type in the JP2 file. The damage then falls on later
                // headers and coded data.
                damaged[8 + random() % (damaged.size() - 8)] = uint8_t(random());
            }
            DecodedPictureC picture;
            std::string error;
            // Either outcome is allowed, since damage may change samples without breaking the
            // format. What must hold is that the result agrees with itself: pixels with a sensible
            // pixel size on success, a message and no pixels on failure.
            if (zx::decode_picture(damaged.data(), damaged.size(), picture, &error)) {
                EXPECT_NE(picture.m_pPixels, nullptr);
                EXPECT_GE(picture.m_i32BytesPerPixel, 1);
                EXPECT_LE(picture.m_i32BytesPerPixel, 16);
            } else {
                ++failures;
                EXPECT_FALSE(error.empty());
                EXPECT_EQ(picture.m_pPixels, nullptr);
            }
        }
    }
    // At least one of the 300 rounds has to fail; otherwise the damage would not be reaching
    // anything that the decoder checks, and the test would prove little.
    EXPECT_GT(failures, 0);
}

} // namespace
