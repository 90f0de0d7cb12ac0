// "JPG Image " without OpenGL: the descriptor, decoding and power-of-two
// sizing of real pictures made by the tests, the info text, the stored form
// through the memory writer and reader, malformed forms and pictures, undo
// copies, the editor's import and the tools' setter, and the background
// resampling. Texture operations are in jpg_image_gl_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "builtin/image/jpg_image.h"
#include "builtin/image/ximage_effect.h"
#include "classes/class_desc.h"
#include "foundation/chunk_status.h"
#include "foundation/file_path.h"
#include "tests/support/import_test_support.h"

namespace {

using importtest::BytesT;
using importtest::QUADRANT_COLOURS;

struct ReleaseC {
    void operator()(SharedBlockC* block) const { block->release(); }
};
using ImageP = std::unique_ptr<JPGImageC, ReleaseC>;

ImageP picture(const std::string& name, const BytesT& bytes)
{
    ImageP image(new JPGImageC());
    std::string error;
    // A failed load is reported but not fatal: the object comes back all the same, never null, and
    // the caller's own checks run on it.
    EXPECT_TRUE(image->set_file_data(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), &error))
        << name << ": " << error;
    return image;
}

// The image read back from its own saved form.
ImageP reloaded(JPGImageC* image)
{
    // Going through save and load means a check on the copy covers the writer, the reader and the
    // decoder at once. The copy has its own buffers, so the source may be released after this
    // returns.
    ImageP copy(new JPGImageC());
    const importtest::LoadResultC result = importtest::load_form(importtest::saved_form(image), copy.get());
    EXPECT_EQ(result.m_i32Status, CHUNK_END);
    return copy;
}

// A stored form written by hand: name, flag, and a data chunk whose count
// may differ from the bytes that follow it.
BytesT hand_made_form(const std::string& name, uint8_t loaded, const BytesT& data, uint32_t count)
{
    return importtest::document_with([&](ChunkWriterC* w) {
        importtest::put_text(w, JPG_CHUNK_NAME, name);
        w->start_chunk(JPG_CHUNK_LOADED, 1);
        w->write(&loaded, 1);
        w->complete_chunk();
        w->start_chunk(JPG_CHUNK_DATA, 1);
        BytesT body;
        // The count is written as given while the chunk's length follows from the body, so the two
        // can disagree: ten data bytes with a count of 11 make a chunk of 14 bytes that claims 15.
        importtest::put_u32_field(body, count);
        body.insert(body.end(), data.begin(), data.end());
        w->write(body.data(), static_cast<uint32_t>(body.size()));
        w->complete_chunk();
    });
}

// Row 0 is the start of the buffer and so the bottom of the picture. The pitch is counted in
// pixels, not bytes, hence the multiplication at the end: with pitch 512 and 3 bytes a pixel, x =
// 511 in row 1 starts at (512 + 511) * 3 = 3069.
const uint8_t* pixel(JPGImageC* image, int32_t x, int32_t row)
{
    const auto* data = static_cast<const uint8_t*>(image->get_data());
    return data + (size_t(row) * size_t(image->get_data_pitch()) + size_t(x)) * size_t(image->get_bytes_per_pixel());
}

std::string kilobytes(size_t bytes)
{
    char text[32];
    // Has to format as the importer's info text does, with two decimals and units of 1024: 35960
    // bytes are 35.117 and give 35.12KB.
    std::snprintf(text, sizeof text, "%.2fKB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// ---- descriptor and a new object ----

TEST(JpgImageDescriptor, CreatesAnEmptyImporter)
{
    // Created through the descriptor, which hands out the base type; the cast then proves the
    // concrete class.
    std::unique_ptr<SharedBlockC, ReleaseC> block(jpg_image_class_desc()->create());
    auto* image = dynamic_cast<JPGImageC*>(block.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_class_id(), CLASSID_JPG_IMAGE);
    EXPECT_STREQ(image->get_class_name(), "JPG Image");
    EXPECT_EQ(image->get_super_class_id(), FamilyIdentC(FAMILY_IMAGE));
    // The number is spelled out beside the constant checked next, so that a change of the
    // constant's value fails the test.
    EXPECT_EQ(image->get_default_effect(), ClassIdentC(0x18DA039D, 0xA74B471F));
    EXPECT_EQ(image->get_default_effect(), CLASSID_XIMAGE_EFFECT);
    EXPECT_STREQ(image->get_file_name(), "");
    EXPECT_FALSE(image->is_loaded());
    EXPECT_STREQ(image->get_info(), "error loading file");
    EXPECT_EQ(image->get_data(), nullptr);
    EXPECT_EQ(image->get_file_data(), nullptr);
    EXPECT_EQ(image->get_texture_name(), 0u);
    EXPECT_EQ(image->get_duration(nullptr), -1);
    EXPECT_EQ(image->get_start_label(nullptr), 0.0f);
    EXPECT_EQ(image->get_end_label(nullptr), 0.0f);
    EXPECT_EQ(image->get_data_width(), 0);
    EXPECT_EQ(image->get_data_bpp(), 0);
}

// ---- decoding and sizing ----

struct PictureCaseC {
    const char* m_pLabel;
    BytesT (*m_pMake)();
    int32_t m_i32Width, m_i32Height;         // decoded, reported by get_width/height
    int32_t m_i32DataWidth, m_i32DataHeight; // the power-of-two buffer
    int32_t m_i32Bits;
    const char* m_pFormat;
};

TEST(JpgImageLoad, PicturesComeBackAtPowerOfTwoSizes)
{
    // Each side is rounded on its own, so 640 x 480 turns square and the proportions are not kept.
    // 640 goes down to 512, while 480, 48 and 5 go up to 512, 64 and 8. The 341 x 340 row marks
    // the turning point between 256 and 512: 341 goes up and 340 goes down, well below the
    // midpoint 384.
    const PictureCaseC cases[] = {
        {"640x480 JPEG", [] { return importtest::jpeg_640x480(); }, 640, 480, 512, 512, 24, "RGB"},
        {"512x512 JPEG", [] { return importtest::jpeg_512x512(); }, 512, 512, 512, 512, 24, "RGB"},
        {"3x5 JPEG", [] { return fixtures::encode_jpeg(fixtures::gradient(3, 5, 3)); }, 3, 5, 4, 8, 24, "RGB"},
        {"1x7 JPEG", [] { return fixtures::encode_jpeg(fixtures::gradient(1, 7, 3)); }, 1, 7, 1, 8, 24, "RGB"},
        {"grey 64x48 JPEG", [] { return fixtures::encode_jpeg(fixtures::gradient(64, 48, 1)); }, 64, 48, 64, 64, 24,
         "RGB"},
        {"341x340 JP2", [] { return fixtures::encode_jpeg2000(fixtures::gradient(341, 340, 3), OPJ_CODEC_JP2); }, 341, 340, 512,
         256, 24, "RGB"},
        {"RGBA 16x16 code stream",
         [] { return fixtures::encode_jpeg2000(fixtures::gradient(16, 16, 4), OPJ_CODEC_J2K); }, 16, 16,
         16, 16, 32, "RGBA"},
        {"16-bit 32x32 code stream",
         [] {
             fixtures::RasterC raster(32, 32, 3, 16);
             for (uint32_t& v : raster.m_rSamples)
                 v = 0x1234;
             return fixtures::encode_jpeg2000(raster, OPJ_CODEC_J2K);
         },
         32, 32, 32, 32, 48, "?"},
    };
    for (const PictureCaseC& c : cases) {
        SCOPED_TRACE(c.m_pLabel);
        const BytesT bytes = c.m_pMake();
        ASSERT_FALSE(bytes.empty());
        ImageP original = picture(c.m_pLabel, bytes);
        ImageP image = reloaded(original.get());
        ASSERT_TRUE(image->is_loaded());
        EXPECT_STREQ(image->get_file_name(), c.m_pLabel);
        EXPECT_EQ(image->get_width(), static_cast<float>(c.m_i32Width));
        EXPECT_EQ(image->get_height(), static_cast<float>(c.m_i32Height));
        EXPECT_EQ(image->get_data_width(), c.m_i32DataWidth);
        EXPECT_EQ(image->get_data_height(), c.m_i32DataHeight);
        // Equal to the width, so rows follow each other without padding. Other checks here that
        // walk the buffer as one run of pixels depend on it.
        EXPECT_EQ(image->get_data_pitch(), c.m_i32DataWidth);
        EXPECT_EQ(image->get_data_bpp(), c.m_i32Bits);
        EXPECT_NE(image->get_data(), nullptr);
        ASSERT_EQ(image->get_file_data_size(), bytes.size());
        // The compressed file is kept byte for byte beside the pixels. Saving writes these bytes,
        // so a picture loses nothing by being stored again.
        EXPECT_EQ(std::memcmp(image->get_file_data(), bytes.data(), bytes.size()), 0);

        // The second size in the text is the resampled buffer, not the decoded picture: 512 * 512
        // * 3 = 786432 bytes, or 768.00KB, for the 640 x 480 file.
        const size_t pixelBytes = size_t(c.m_i32DataWidth) * size_t(c.m_i32DataHeight) * size_t(c.m_i32Bits / 8);
        const std::string expected = std::string(c.m_pFormat) + " " + std::to_string(c.m_i32Width) + "x" +
                                     std::to_string(c.m_i32Height) + "x" + std::to_string(c.m_i32Bits) + " | " +
                                     kilobytes(bytes.size()) + " | " + kilobytes(pixelBytes) + " | " +
                                     std::to_string(c.m_i32DataWidth) + "x" + std::to_string(c.m_i32DataHeight);
        EXPECT_EQ(image->get_info(), expected);
    }
}

TEST(JpgImageLoad, InfoTextOfA640x480FileOf35960Bytes)
{
    const BytesT& bytes = importtest::jpeg_640x480_35960();
    ASSERT_EQ(bytes.size(), 35960u);
    // The temporary from picture() lives to the end of the whole expression, so its raw pointer
    // holds good while reloaded() saves from it.
    ImageP image = reloaded(picture("example.jpg", bytes).get());
    EXPECT_STREQ(image->get_info(), "RGB 640x480x24 | 35.12KB | 768.00KB | 512x512");
}

TEST(JpgImageLoad, RowsAreStoredBottomUp)
{
    // Quadrant pictures: the first bytes are the picture's bottom-left corner,
    // the last row starts with its top-left corner, with or without resampling.
    for (const BytesT* bytes : {&importtest::jpeg_640x480(), &importtest::jpeg_512x512()}) {
        ImageP image = reloaded(picture("quadrants.jpg", *bytes).get());
        // Corners are far from the quadrant borders, so resampling cannot mix colours there and a
        // tolerance of 8 covers the JPEG loss.
        const int32_t last = image->get_data_height() - 1;
        const int32_t right = image->get_data_width() - 1;
        EXPECT_TRUE(importtest::near_colour(pixel(image.get(), 0, 0), QUADRANT_COLOURS[2], 8));
        EXPECT_TRUE(importtest::near_colour(pixel(image.get(), right, 0), QUADRANT_COLOURS[3], 8));
        EXPECT_TRUE(importtest::near_colour(pixel(image.get(), 0, last), QUADRANT_COLOURS[0], 8));
        EXPECT_TRUE(importtest::near_colour(pixel(image.get(), right, last), QUADRANT_COLOURS[1], 8));
    }
}

TEST(JpgImageLoad, GreyscaleGivesThreeEqualSamples)
{
    ImageP image = picture("grey.jpg", fixtures::encode_jpeg(fixtures::gradient(64, 48, 1)));
    ASSERT_EQ(image->get_bytes_per_pixel(), 3);
    const auto* data = static_cast<const uint8_t*>(image->get_data());
    const size_t count = size_t(image->get_data_width()) * size_t(image->get_data_height());
    size_t unequal = 0;
    for (size_t i = 0; i < count; ++i)
        unequal += data[3 * i] != data[3 * i + 1] || data[3 * i] != data[3 * i + 2];
    EXPECT_EQ(unequal, 0u);
}

// ---- the stored form ----

TEST(JpgImageStoredForm, NameFlagAndBytesInThreeChunks)
{
    const BytesT& bytes = importtest::jpeg_512x512();
    ImageP image = picture("pictures/one.jpg", bytes);
    int32_t status = -1;
    const BytesT document = importtest::saved_form(image.get(), &status);
    EXPECT_EQ(status, CHUNK_OK);

    const std::vector<importtest::ChunkC> chunks = importtest::inner_chunks(document);
    ASSERT_EQ(chunks.size(), 3u);
    const std::string name = "pictures/one.jpg";
    // The name is stored as a 16-bit length, low byte first, and then the characters without a
    // closing zero: 16 and 0 for these 16 characters. The high byte can be a plain 0 because the
    // name is shorter than 256.
    BytesT nameBody = {uint8_t(name.size()), 0};
    nameBody.insert(nameBody.end(), name.begin(), name.end());
    BytesT dataBody;
    // The data body repeats its own length in front of the bytes; the loader checks that count
    // against the chunk, as the test of wrong counts shows.
    importtest::put_u32_field(dataBody, static_cast<uint32_t>(bytes.size()));
    dataBody.insert(dataBody.end(), bytes.begin(), bytes.end());
    // Numbers and not the constants, because stored documents carry them: renumbering a chunk
    // would make those files load without their name or picture.
    EXPECT_EQ(chunks[0].m_ui32Id, 0x1000u);
    EXPECT_EQ(chunks[0].m_ui32Version, 1u);
    EXPECT_EQ(chunks[0].m_rBody, nameBody);
    EXPECT_EQ(chunks[1].m_ui32Id, 0x2000u);
    EXPECT_EQ(chunks[1].m_ui32Version, 1u);
    EXPECT_EQ(chunks[1].m_rBody, BytesT{1});
    EXPECT_EQ(chunks[2].m_ui32Id, 0x3000u);
    EXPECT_EQ(chunks[2].m_ui32Version, 1u);
    EXPECT_EQ(chunks[2].m_rBody, dataBody);
}

TEST(JpgImageStoredForm, LongNamesAreCutTo255Characters)
{
    const std::string name(300, 'n');
    ImageP image = reloaded(picture(name, importtest::jpeg_512x512()).get());
    EXPECT_EQ(std::string(image->get_file_name()), name.substr(0, 255));
}

TEST(JpgImageStoredForm, FailedPictureSavesNoBytesAndReadsBackAsError)
{
    ImageP image(new JPGImageC());
    const BytesT junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    std::string error;
    EXPECT_FALSE(image->set_file_data("junk.jpg", junk.data(), 9, &error));
    EXPECT_EQ(error, "not a JPEG or JPEG-2000 picture");
    EXPECT_EQ(image->get_file_data_size(), 9u); // bytes kept, no pixels
    EXPECT_EQ(image->get_data(), nullptr);

    const BytesT document = importtest::saved_form(image.get());
    const std::vector<importtest::ChunkC> chunks = importtest::inner_chunks(document);
    // No data chunk is written when there are no decoded pixels, although the object still holds
    // its 9 bytes. Junk is thus not carried into documents, and the name and a flag of 0 are what
    // remains.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].m_rBody, BytesT{0});

    ImageP back(new JPGImageC());
    const importtest::LoadResultC result = importtest::load_form(document, back.get());
    EXPECT_EQ(result.m_i32Status, CHUNK_ERR_FORMAT);
    EXPECT_FALSE(back->is_loaded());
    EXPECT_STREQ(back->get_info(), "error loading file");
    EXPECT_EQ(result.errors(),
              std::vector<std::string>{"- Load File: Picture junk.jpg cannot be decoded (no picture data)."});
}

TEST(JpgImageStoredForm, OtherIdsAndVersionsAreSkipped)
{
    const BytesT& bytes = importtest::jpeg_512x512();
    const BytesT document = importtest::document_with([&](ChunkWriterC* w) {
        w->start_chunk(JPG_CHUNK_NAME, 2);
        w->write_text("version two");
        w->complete_chunk();
        w->start_chunk(0x4000, 1);
        w->write("xyz", 3);
        w->complete_chunk();
        importtest::put_text(w, JPG_CHUNK_NAME, "kept.jpg");
        // Read as version 1, this would claim 0xFFFFFFFF bytes in a 4-byte chunk and end the load
        // with a read error before the good chunk.
        w->start_chunk(JPG_CHUNK_DATA, 2); // skipped: the bytes below count
        w->write("\xff\xff\xff\xff", 4);
        w->complete_chunk();
        w->start_chunk(JPG_CHUNK_DATA, 1);
        BytesT body;
        importtest::put_u32_field(body, static_cast<uint32_t>(bytes.size()));
        body.insert(body.end(), bytes.begin(), bytes.end());
        w->write(body.data(), static_cast<uint32_t>(body.size()));
        w->complete_chunk();
    });
    ImageP image(new JPGImageC());
    EXPECT_EQ(importtest::load_form(document, image.get()).m_i32Status, CHUNK_END);
    // The form has no flag chunk at all, and the picture still counts as loaded: what decides is
    // whether the data decodes.
    EXPECT_TRUE(image->is_loaded());
    EXPECT_STREQ(image->get_file_name(), "kept.jpg");
    EXPECT_EQ(image->get_data_width(), 512);
}

// ---- malformed pictures and forms ----

TEST(JpgImageLoad, UndecodablePicturesFailWithFormatStatus)
{
    const BytesT good = importtest::jpeg_512x512();
    BytesT huge = good;
    // In a baseline JPEG the frame header starts with FF C0, a 2-byte length and a precision byte,
    // so the height lies 5 bytes in and the width 7. 60000 fits the 16-bit fields, yet at 3 bytes
    // a pixel the picture would take 10.8 billion bytes.
    const size_t frame = fixtures::find_marker(huge, 0xC0);
    fixtures::put_u16(huge, frame + 5, 60000);
    fixtures::put_u16(huge, frame + 7, 60000);
    const BytesT truncated(good.begin(), good.begin() + long(good.size() / 2));
    // Steps of 2 leave the second and third components 16 x 16 beside a first of 32 x 32. The
    // importer refuses such a picture; it does not stretch the components.
    const BytesT subsampled = fixtures::encode_jpeg2000(fixtures::gradient(32, 32, 3), OPJ_CODEC_J2K, {.m_rSteps = {{1, 1}, {2, 2}, {2, 2}}});
    ASSERT_FALSE(subsampled.empty());

    struct CaseC {
        const char* m_pLabel;
        BytesT m_rBytes;
        const char* m_pReason; // null: whatever the library says
    };
    const CaseC cases[] = {
        {"truncated JPEG", truncated, nullptr},
        {"60000 x 60000 header", huge, "picture too large: 60000 x 60000"},
        {"subsampled JPEG-2000", subsampled, "components differ in size"},
        {"text", BytesT{'h', 'e', 'l', 'l', 'o'}, "not a JPEG or JPEG-2000 picture"},
        {"no bytes", BytesT{}, "no picture data"},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pLabel);
        // A picture loaded earlier must not survive a failed load.
        ImageP image = picture("earlier.jpg", good);
        // The flag says loaded in each case, so the failure must come from the bytes.
        const BytesT document =
            hand_made_form("bad.jpg", 1, c.m_rBytes, static_cast<uint32_t>(c.m_rBytes.size()));
        const importtest::LoadResultC result = importtest::load_form(document, image.get());
        EXPECT_EQ(result.m_i32Status, CHUNK_ERR_FORMAT);
        EXPECT_FALSE(image->is_loaded());
        EXPECT_STREQ(image->get_info(), "error loading file");
        EXPECT_EQ(image->get_data(), nullptr);
        EXPECT_EQ(image->get_data_width(), 0);
        EXPECT_EQ(image->get_width(), 0.0f);
        // The new bytes take the place of the old ones even though they do not decode; pixels and
        // sizes are reset, the file data is not.
        EXPECT_EQ(image->get_file_data_size(), c.m_rBytes.size());
        ASSERT_EQ(result.errors().size(), 1u);
        const std::string prefix = "- Load File: Picture bad.jpg cannot be decoded (";
        EXPECT_EQ(result.errors()[0].substr(0, prefix.size()), prefix);
        // Without a fixed reason only the part up to the bracket is compared, as the wording after
        // it belongs to the decoding library.
        if (c.m_pReason) {
            EXPECT_EQ(result.errors()[0], prefix + c.m_pReason + ").");
        }
    }
}

// A picture whose scans are whole but whose end marker (FF D9) is missing
// loads with the pixels of the whole file; one cut inside its scan still
// fails with the format status.
TEST(JpgImageLoad, MissingEndMarkerLoadsCutScanFails)
{
    const BytesT& whole = importtest::jpeg_640x480();
    ASSERT_EQ(whole[whole.size() - 2], 0xFF);
    ASSERT_EQ(whole[whole.size() - 1], 0xD9);
    ImageP reference = picture("whole.jpg", whole);

    const BytesT noEnd(whole.begin(), whole.end() - 2);
    ImageP image(new JPGImageC());
    const importtest::LoadResultC loaded = importtest::load_form(
        hand_made_form("no end.jpg", 1, noEnd, static_cast<uint32_t>(noEnd.size())), image.get());
    EXPECT_EQ(loaded.m_i32Status, CHUNK_END);
    EXPECT_TRUE(loaded.errors().empty());
    ASSERT_TRUE(image->is_loaded());
    EXPECT_EQ(image->get_width(), 640.0f);
    ASSERT_EQ(image->get_data_width(), reference->get_data_width());
    ASSERT_EQ(image->get_data_height(), reference->get_data_height());
    ASSERT_EQ(image->get_bytes_per_pixel(), reference->get_bytes_per_pixel());
    const size_t bytes = size_t(image->get_data_width()) * size_t(image->get_data_height()) *
                         size_t(image->get_bytes_per_pixel());
    // Identical, not merely close: the scan bytes are complete, so the missing marker may not
    // change a single sample.
    EXPECT_EQ(std::memcmp(image->get_data(), reference->get_data(), bytes), 0);

    // Takes the marker and the 198 bytes before it. libjpeg gives just a warning for such a cut
    // and makes up the rest of the picture; the importer turns it into a failure.
    const BytesT cut(whole.begin(), whole.end() - 200);
    ImageP broken(new JPGImageC());
    const importtest::LoadResultC failed = importtest::load_form(
        hand_made_form("cut.jpg", 1, cut, static_cast<uint32_t>(cut.size())), broken.get());
    EXPECT_EQ(failed.m_i32Status, CHUNK_ERR_FORMAT);
    EXPECT_FALSE(broken->is_loaded());
    EXPECT_EQ(failed.errors(), std::vector<std::string>{"- Load File: Picture cut.jpg cannot be decoded (JPEG: "
                                                        "Corrupt JPEG data: premature end of data segment)."});
}

TEST(JpgImageLoad, NoDataChunkFailsWithFormatStatus)
{
    const BytesT document = importtest::document_with([](ChunkWriterC* w) {
        importtest::put_text(w, JPG_CHUNK_NAME, "flag only.jpg");
        // The flag alone proves nothing: set to 1 without a data chunk it still ends in the format
        // status, the mirror image of the form above that loads without a flag.
        const uint8_t loaded = 1;
        w->start_chunk(JPG_CHUNK_LOADED, 1);
        w->write(&loaded, 1);
        w->complete_chunk();
    });
    ImageP image(new JPGImageC());
    EXPECT_EQ(importtest::load_form(document, image.get()).m_i32Status, CHUNK_ERR_FORMAT);
    EXPECT_FALSE(image->is_loaded());
    EXPECT_STREQ(image->get_info(), "error loading file");
}

TEST(JpgImageLoad, ByteCountPastItsChunkIsAReadErrorWithoutAllocating)
{
    // The counts would ask for up to 4 GiB; under the address sanitizer such
    // an allocation aborts the test.
    const BytesT ten(10, 0xAB);
    // 11 is one too many, 0x7FFFFFFF is the largest signed value, and 0xFFFFFFF0 lies so near the
    // top that adding an offset of 16 or more wraps round in 32 bits; a limit check done by such
    // an addition would let it through.
    const uint32_t counts[] = {11u, 0x7FFFFFFFu, 0xFFFFFFF0u};
    for (uint32_t count : counts) {
        SCOPED_TRACE(count);
        ImageP image(new JPGImageC());
        const importtest::LoadResultC result =
            importtest::load_form(hand_made_form("big.jpg", 1, ten, count), image.get());
        // Read status and not format status: the form itself is broken, and no file bytes are
        // kept. The 10 in the message is the chunk's 14 bytes less the 4 of the count.
        EXPECT_EQ(result.m_i32Status, CHUNK_ERR_READ);
        EXPECT_FALSE(image->is_loaded());
        EXPECT_EQ(image->get_file_data(), nullptr);
        EXPECT_EQ(result.errors(), std::vector<std::string>{"- Load File: Picture big.jpg claims " +
                                                             std::to_string(count) +
                                                             " bytes, but its chunk holds 10."});
    }
    // Exactly what the chunk holds is fine (and not a picture).
    ImageP image(new JPGImageC());
    EXPECT_EQ(importtest::load_form(hand_made_form("big.jpg", 1, ten, 10), image.get()).m_i32Status,
              CHUNK_ERR_FORMAT);
    EXPECT_EQ(image->get_file_data_size(), 10u);
}

TEST(JpgImageLoad, FieldsThatDoNotFitTheirChunkAreShortReads)
{
    // Each bad chunk is followed by a good data chunk whose bytes must not be
    // read as the missing field.
    const BytesT& bytes = importtest::jpeg_512x512();
    struct CaseC {
        uint32_t m_ui32Id;
        BytesT m_rBody;
        const char* m_pError; // the reader's line naming the chunk
    };
    // In the first row the field is the 2-byte length plus the 50 characters it announces, 52
    // bytes in a chunk of 5. The last row has 2 of the 4 bytes of its count.
    const CaseC cases[] = {
        // 50 characters announced
        {JPG_CHUNK_NAME, {50, 0, 'a', 'b', 'c'},
         "Load Doc: chunk 0x00001000 at offset 26 holds 5 bytes; a field of 52 bytes at byte 0 runs past its end."},
        // no flag byte
        {JPG_CHUNK_LOADED, {},
         "Load Doc: chunk 0x00002000 at offset 26 holds 0 bytes; a field of 1 bytes at byte 0 runs past its end."},
        // half a byte count
        {JPG_CHUNK_DATA, {1, 0},
         "Load Doc: chunk 0x00003000 at offset 26 holds 2 bytes; a field of 4 bytes at byte 0 runs past its end."},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_ui32Id);
        const BytesT document = importtest::document_with([&](ChunkWriterC* w) {
            w->start_chunk(c.m_ui32Id, 1);
            if (!c.m_rBody.empty())
                w->write(c.m_rBody.data(), static_cast<uint32_t>(c.m_rBody.size()));
            w->complete_chunk();
            w->start_chunk(JPG_CHUNK_DATA, 1);
            BytesT body;
            importtest::put_u32_field(body, static_cast<uint32_t>(bytes.size()));
            body.insert(body.end(), bytes.begin(), bytes.end());
            w->write(body.data(), static_cast<uint32_t>(body.size()));
            w->complete_chunk();
        });
        ImageP image(new JPGImageC());
        const importtest::LoadResultC result = importtest::load_form(document, image.get());
        EXPECT_EQ(result.m_i32Status, CHUNK_ERR_READ);
        // One line and no more: the load stops at the short chunk, so the good data chunk after it
        // is not used to rescue the picture.
        EXPECT_EQ(result.errors(), std::vector<std::string>{c.m_pError});
        EXPECT_FALSE(image->is_loaded());
    }
}

// ---- undo copies and copies ----

TEST(JpgImageUndo, UndoCopySharesBuffersAndFreesNothing)
{
    ImageP live = picture("shared.jpg", importtest::jpeg_640x480());
    const auto* pixels = static_cast<const uint8_t*>(live->get_data());
    // A copy, not a pointer: the comparison after the block needs the old contents even if the
    // buffer were changed or freed.
    const BytesT before(pixels, pixels + 512 * 512 * 3);
    {
        ImageP undo(static_cast<JPGImageC*>(live->make_undo_copy()));
        EXPECT_TRUE(undo->is_undo_copy());
        EXPECT_EQ(undo->get_data(), live->get_data());
        EXPECT_EQ(undo->get_file_data(), live->get_file_data());
        EXPECT_STREQ(undo->get_file_name(), "shared.jpg");
        EXPECT_TRUE(undo->is_loaded());
        EXPECT_EQ(undo->get_width(), 640.0f);
        EXPECT_STREQ(undo->get_info(), live->get_info());
    }
    // The live object's buffers are intact after the copy went.
    EXPECT_EQ(std::memcmp(live->get_data(), before.data(), before.size()), 0);

    // Restoring the live object from a copy shares again, frees nothing.
    ImageP undo(static_cast<JPGImageC*>(live->make_undo_copy()));
    live->restore(undo.get());
    EXPECT_EQ(live->get_data(), undo->get_data());
}

TEST(JpgImageUndo, DuplicateGivesAnEmptyPicture)
{
    ImageP live = picture("one.jpg", importtest::jpeg_512x512());
    // duplicate() is not make_undo_copy(): it gives a new object that shares nothing, with neither
    // name nor pixels, where the undo copy sees the live buffers.
    ImageP twin(static_cast<JPGImageC*>(live->duplicate()));
    EXPECT_FALSE(twin->is_loaded());
    EXPECT_STREQ(twin->get_file_name(), "");
    EXPECT_EQ(twin->get_data(), nullptr);
}

// ---- the editor's import ----

TEST(JpgImageImport, ReadsTheFileOrFailsWithoutADialog)
{
    // One object goes through the successes and the failures, so each step also shows that the
    // result of the one before it is replaced.
    ImageP image(new JPGImageC());
    // Names come as UTF-8 on every platform, whatever its code page.
    for (const char* name : {"import.jpg", "tuonti Ã¤â¬.jpg"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = fixtures::scratch() / zx::file_path(name);
        fixtures::write_file(file, importtest::jpeg_640x480());
        EXPECT_TRUE(image->import_file(zx::path_text(file).c_str(), nullptr));
        EXPECT_TRUE(image->is_loaded());
        EXPECT_EQ(image->get_file_name(), zx::path_text(file));
        EXPECT_EQ(image->get_file_data_size(), importtest::jpeg_640x480().size());
        EXPECT_EQ(image->get_data_width(), 512);
    }

    const std::string missing = zx::path_text(fixtures::scratch() / "missing.jpg");
    EXPECT_FALSE(image->import_file(missing.c_str(), nullptr));
    EXPECT_FALSE(image->is_loaded());
    // The name follows the attempt even when it fails, so the object tells which file was wanted;
    // the bytes and pixels of the earlier import are gone.
    EXPECT_EQ(image->get_file_name(), missing);
    EXPECT_EQ(image->get_file_data(), nullptr);
    EXPECT_STREQ(image->get_info(), "error loading file");

    const std::filesystem::path text = fixtures::scratch() / "text.jpg";
    fixtures::write_file(text, BytesT{'t', 'e', 'x', 't'});
    EXPECT_FALSE(image->import_file(zx::path_text(text).c_str(), nullptr));
    EXPECT_EQ(image->get_file_data_size(), 4u);
    EXPECT_EQ(image->get_data(), nullptr);
}

// ---- background resampling ----

TEST(JpgImageBackground, PixelsMatchTheSerialLoad)
{
    // Each picture has a side that is not a power of two, so there is resampling to do in all
    // four, growing and shrinking, from colour, grey and JPEG-2000 sources.
    std::vector<BytesT> pictures = {importtest::jpeg_640x480(),
                                    fixtures::encode_jpeg(fixtures::gradient(300, 700, 3)),
                                    fixtures::encode_jpeg(fixtures::gradient(100, 30, 1)),
                                    fixtures::encode_jpeg2000(fixtures::gradient(341, 200, 3), OPJ_CODEC_JP2)};
    std::vector<BytesT> serial;
    // A static switch, so it holds for the whole process. Nothing between here and the line that
    // turns it on again may leave the test early, or later tests would run without the background
    // work.
    JPGImageC::set_background_resampling(false);
    for (const BytesT& bytes : pictures) {
        ImageP image = picture("serial", bytes);
        const auto* data = static_cast<const uint8_t*>(image->get_data());
        serial.emplace_back(data, data + size_t(image->get_data_width()) * size_t(image->get_data_height()) * 3);
    }
    JPGImageC::set_background_resampling(true);
    // Several loads in flight at once, read back in another order.
    std::vector<ImageP> images;
    for (const BytesT& bytes : pictures)
        images.push_back(picture("background", bytes));
    // The condition tests first and then counts down, so the unsigned index runs 3, 2, 1, 0 and
    // stops without wrapping. Going backwards, the first pixels asked for belong to the load
    // started last.
    for (size_t i = images.size(); i-- > 0;) {
        // get_data() has to hand out finished pixels, so it cannot return before the picture's own
        // resampling is done.
        ASSERT_NE(images[i]->get_data(), nullptr);
        EXPECT_EQ(std::memcmp(images[i]->get_data(), serial[i].data(), serial[i].size()), 0) << i;
    }
}

TEST(JpgImageBackground, ReleasingRightAfterLoadingIsSafe)
{
    // Objects given back while their resampling may still wait or run; the
    // sanitizer build checks that nothing leaks or is used after free.
    const BytesT& bytes = importtest::jpeg_640x480();
    // Even rounds release both pictures without asking for pixels, so no call here waits for the
    // work first. The second picture goes before the first, the reverse of the order they were
    // loaded in.
    for (int32_t i = 0; i < 8; ++i) {
        ImageP a = picture("a", bytes);
        ImageP b = picture("b", bytes);
        if (i % 2) {
            // A new picture while the first one's resampling is pending.
            EXPECT_TRUE(b->set_file_data("b again", bytes.data(), static_cast<uint32_t>(bytes.size())));
            // Name and sizes are known as soon as the call returns; just the pixels may come
            // later.
            EXPECT_STREQ(b->get_file_name(), "b again");
            EXPECT_EQ(b->get_data_width(), 512);
        }
    }
}

} // namespace
