// Test pictures for the picture decoder; see picture_fixtures.h.
#include "tests/support/picture_fixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace fixtures {
namespace fs = std::filesystem;

// The casts come before the multiplication, so the sample count is worked out in size_t and not in
// int32_t. All samples start at zero.
RasterC::RasterC(int32_t width, int32_t height, int32_t components, int32_t bits)
    : m_i32Width(width), m_i32Height(height), m_i32Components(components), m_i32Bits(bits),
      m_rSamples(size_t(width) * size_t(height) * size_t(components)) {}

// The first colour sets the number of components. The colours are indexed without a check, so the
// caller must pass at least four, none shorter than the first.
RasterC quadrants(int32_t width, int32_t height, const std::vector<std::vector<uint32_t>>& colours,
                  int32_t bits) {
    const int32_t components = int32_t(colours[0].size());
    RasterC raster(width, height, components, bits);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The row adds 0 or 2 and the column 0 or 1, giving the order top-left, top-right,
            // bottom-left, bottom-right. Odd sizes give the middle line to the right or lower
            // half: at width 5, columns 0 and 1 are left and 2 to 4 are right.
            const size_t quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
            for (int32_t c = 0; c < components; ++c) {
                raster.at(x, y, c) = colours[quadrant][size_t(c)];
            }
        }
    }
    return raster;
}

RasterC gradient(int32_t width, int32_t height, int32_t components) {
    RasterC raster(width, height, components);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < components; ++c) {
                // The ramp runs across the width, and each component climbs at its own rate down
                // the rows. At width 64, x = 32, y = 10, c = 1 the sum is 127 + 140 + 60 = 327,
                // which wraps to 71.
                raster.at(x, y, c) = uint32_t((x * 255 / width + y * 7 * (c + 1) + c * 60) % 256);
            }
        }
    }
    return raster;
}

namespace {

// Owns one folder for as long as it lives. Two random numbers in the name keep test processes that
// run side by side apart.
struct ScratchC {
    fs::path m_rPath;
    ScratchC() {
        std::random_device random;
        std::ostringstream name;
        name << "zx-image-decoder-" << std::hex << random() << random();
        m_rPath = fs::temp_directory_path() / name.str();
        fs::create_directories(m_rPath);
    }
    ~ScratchC() {
        // The overload with an error code does not throw for file system errors; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(m_rPath, ignored);
    }
};

// Appends the low 16 bits, high byte first, which is the byte order of JP2 boxes. append_u32
// builds on it, so 0x00010203 becomes 00 01 02 03.
void append_u16(BytesT& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void append_u32(BytesT& out, uint32_t v) {
    append_u16(out, v >> 16);
    append_u16(out, v & 0xFFFF);
}

// libjpeg reports failure through error_exit, which must not return.
struct JpegErrorC {
    jpeg_error_mgr m_rManager; // first: libjpeg hands back this pointer
    // Filled by setjmp in run_jpeg_encoder and valid only until that function returns, so no
    // libjpeg call that can fail may come after it.
    std::jmp_buf m_rJump;
    char m_szText[JMSG_LENGTH_MAX];
};

// The text is formatted before the jump, while the error's parameters are still at hand in the
// manager. The jump then makes setjmp in run_jpeg_encoder return 1.
[[noreturn]] void on_jpeg_error(j_common_ptr info) {
    JpegErrorC* error = reinterpret_cast<JpegErrorC*>(info->err);
    info->err->format_message(info, error->m_szText);
    std::longjmp(error->m_rJump, 1);
}

// All libjpeg calls; may be left by longjmp, so nothing in its frame needs a
// destructor. Returns false with the error's text set.
bool run_jpeg_encoder(jpeg_compress_struct& info, JpegErrorC& error, const RasterC& raster,
                      const JpegOptionsC& options, uint8_t* row, unsigned char** buffer,
                      unsigned long* size) {
    info.err = jpeg_std_error(&error.m_rManager);
    error.m_rManager.error_exit = on_jpeg_error;
    // Must be set before the first libjpeg call below, since jpeg_create_compress can already
    // report an error. Cleaning up after a failure is left to encode_jpeg.
    if (setjmp(error.m_rJump) != 0) {
        return false;
    }
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the output itself and hands over the pointer and size.
    // The caller has to free it.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = JDIMENSION(raster.m_i32Width);
    info.image_height = JDIMENSION(raster.m_i32Height);
    info.input_components = raster.m_i32Components;
    // The input colour space must be known before jpeg_set_defaults, which derives the stored
    // colour space from it.
    info.in_color_space = raster.m_i32Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    if (options.m_bGreyscale) {
        // Replaces the choice made by jpeg_set_defaults and resets the component table to a single
        // entry. It therefore comes before the sampling factors are written.
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    }
    // FALSE lets quantisation steps go above 255, which very low qualities lead to.
    jpeg_set_quality(&info, options.m_i32Quality, FALSE);
    // Only the horizontal factor is tested, so a caller who sets it must set the vertical one too.
    // Factors 2 and 1 keep chroma at half width and full height.
    if (options.m_i32LumaH > 0) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = c == 0 ? options.m_i32LumaH : 1;
            info.comp_info[c].v_samp_factor = c == 0 ? options.m_i32LumaV : 1;
        }
    }
    if (options.m_bProgressive) {
        // The scan script depends on the number of components and the stored colour space, so both
        // must be final by now.
        jpeg_simple_progression(&info);
    }
    info.arith_code = options.m_bArithmetic ? TRUE : FALSE;
    if (options.m_bFloatDct) {
        info.dct_method = JDCT_FLOAT;
    }
    info.restart_in_rows = options.m_i32RestartRows;
    // TRUE writes all quantisation and Huffman tables in use, so the result can be decoded on its
    // own.
    jpeg_start_compress(&info, TRUE);
    const size_t row_size = size_t(raster.m_i32Width) * size_t(raster.m_i32Components);
    for (int32_t y = 0; y < raster.m_i32Height; ++y) {
        for (size_t i = 0; i < row_size; ++i) {
            // Samples are held as 32-bit values and cut to 8 bits here, so a raster with more bits
            // would lose its high ones.
            row[i] = uint8_t(raster.m_rSamples[size_t(y) * row_size + i]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// OpenJPEG writes into memory: forward, and back to patch a JP2 box's size.
struct OutputStreamC {
    BytesT m_rBytes;
    size_t m_uPosition = 0;
};

// Writes at the current position and grows the vector only when the data passes its end. With 100
// bytes held, 4 bytes written at position 20 replace bytes 20 to 23 and the size stays 100.
OPJ_SIZE_T stream_write(void* data, OPJ_SIZE_T n, void* user) {
    OutputStreamC& out = *static_cast<OutputStreamC*>(user);
    if (out.m_rBytes.size() < out.m_uPosition + n) {
        out.m_rBytes.resize(out.m_uPosition + n);
    }
    std::memcpy(out.m_rBytes.data() + out.m_uPosition, data, n);
    out.m_uPosition += n;
    return n;
}

// Seeking past the end fills the gap with zeros, so the position never lies beyond the vector
// after a seek.
OPJ_BOOL stream_seek(OPJ_OFF_T position, void* user) {
    OutputStreamC& out = *static_cast<OutputStreamC*>(user);
    if (position < 0) {
        return OPJ_FALSE;
    }
    out.m_uPosition = size_t(position);
    if (out.m_rBytes.size() < out.m_uPosition) {
        out.m_rBytes.resize(out.m_uPosition);
    }
    return OPJ_TRUE;
}

// Moves relative to the current position through stream_seek, and returns -1, OpenJPEG's sign of
// failure, if that would land before the start.
OPJ_OFF_T stream_skip(OPJ_OFF_T n, void* user) {
    const OutputStreamC& out = *static_cast<OutputStreamC*>(user);
    return stream_seek(OPJ_OFF_T(out.m_uPosition) + n, user) ? n : -1;
}

void on_opj_error(const char* text, void* user) {
    static_cast<std::string*>(user)->append(text);
}

void on_opj_quiet(const char*, void*) {}

} // namespace

// The folder is made on the first call and the same path returned afterwards. The static object
// removes it at normal process exit.
const fs::path& scratch() {
    static const ScratchC folder;
    return folder.m_rPath;
}

// The stream buffer iterators take every byte as it is, white space included. A file that cannot
// be opened gives an empty vector.
BytesT read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const BytesT& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Holds the row buffer and the output pointer outside run_jpeg_encoder, so a longjmp there skips
// no destructor and both can be released here.
BytesT encode_jpeg(const RasterC& raster, const JpegOptionsC& options) {
    jpeg_compress_struct info{};
    JpegErrorC error{};
    std::vector<uint8_t> row(size_t(raster.m_i32Width) * size_t(raster.m_i32Components));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = run_jpeg_encoder(info, error, raster, options, row.data(), &buffer, &size);
    // Runs on success and failure alike. As info starts zeroed, this also works when
    // jpeg_create_compress failed before setting up its memory manager.
    jpeg_destroy_compress(&info);
    BytesT out;
    if (done) {
        out.assign(buffer, buffer + size);
    } else {
        ADD_FAILURE() << "libjpeg could not encode the fixture: " << error.m_szText;
    }
    std::free(buffer);
    return out;
}

BytesT encode_jpeg2000(const RasterC& raster, OPJ_CODEC_FORMAT format,
                       const Jpeg2000OptionsC& options) {
    const auto components = uint32_t(raster.m_i32Components);
    std::vector<opj_image_cmptparm_t> parameters(components);
    bool subsampled = false;
    for (uint32_t c = 0; c < components; ++c) {
        // A list of steps that is not empty needs an entry for every component, otherwise at()
        // throws.
        const auto [dx, dy] = options.m_rSteps.empty() ? std::pair{1, 1} : options.m_rSteps.at(c);
        subsampled = subsampled || dx != 1 || dy != 1;
        opj_image_cmptparm_t& p = parameters[c];
        p.dx = OPJ_UINT32(dx);
        p.dy = OPJ_UINT32(dy);
        // Rounds up so that the last columns are covered: width 5 with step 2 gives 3 samples,
        // taken from columns 0, 2 and 4.
        p.w = OPJ_UINT32((raster.m_i32Width + dx - 1) / dx);
        p.h = OPJ_UINT32((raster.m_i32Height + dy - 1) / dy);
        p.prec = OPJ_UINT32(raster.m_i32Bits);
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(
        components, parameters.data(), components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (image == nullptr) {
        ADD_FAILURE() << "OpenJPEG could not make an image of " << components << " components";
        return {};
    }
    // opj_image_create sets up the components but not the picture's extent, which the encoder
    // needs. The origin stays at 0, 0.
    image->x1 = OPJ_UINT32(raster.m_i32Width);
    image->y1 = OPJ_UINT32(raster.m_i32Height);
    for (uint32_t c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        for (uint32_t y = 0; y < comp.h; ++y) {
            for (uint32_t x = 0; x < comp.w; ++x) {
                // Subsampling picks every dx-th column and dy-th row without averaging, so a test
                // can predict each stored sample from the raster.
                comp.data[y * comp.w + x] = OPJ_INT32(
                    raster.at(int32_t(x * comp.dx), int32_t(y * comp.dy), int32_t(c)));
            }
        }
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.numresolution = 2;
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    // Selects layer allocation by rate, the mode in which the rate 0 above means that nothing is
    // dropped.
    settings.cp_disto_alloc = 1;
    // The transform mixes the first three components sample by sample, so they must have equal
    // sizes.
    settings.tcp_mct = components >= 3 && !subsampled && options.m_bColourTransform ? 1 : 0;

    std::string errors;
    OutputStreamC output;
    opj_codec_t* codec = opj_create_compress(format);
    opj_set_error_handler(codec, on_opj_error, &errors);
    opj_set_warning_handler(codec, on_opj_quiet, nullptr);
    opj_set_info_handler(codec, on_opj_quiet, nullptr);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_write_function(stream, stream_write);
    opj_stream_set_seek_function(stream, stream_seek);
    opj_stream_set_skip_function(stream, stream_skip);
    // No release function is given because output is a local of this function, which outlives the
    // stream.
    opj_stream_set_user_data(stream, &output, nullptr);
    // The steps must run in this order, and the first failure stops the chain. The objects below
    // are destroyed either way.
    const bool done = opj_setup_encoder(codec, &settings, image) &&
                      opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                      opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!done) {
        ADD_FAILURE() << "OpenJPEG could not encode the fixture: " << errors;
        return {};
    }
    return output.m_rBytes;
}

// The size field counts its own 8 header bytes: a body of 4 bytes gives 00 00 00 0C. The array
// type admits only literals of four characters.
BytesT box(const char (&type)[5], const BytesT& body) {
    BytesT out(8 + body.size());
    put_u32(out, 0, uint32_t(out.size()));
    for (size_t i = 0; i < 4; ++i) {
        out[4 + i] = uint8_t(type[i]);
    }
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
}

BytesT enumerated_colour(uint32_t enum_cs) {
    BytesT body = {1, 0, 0}; // method: enumerated, precedence, approximation
    append_u32(body, enum_cs);
    return body;
}

BytesT icc_colour(const BytesT& profile) {
    BytesT body = {2, 0, 0}; // method: restricted ICC profile
    body.reserve(body.size() + profile.size());
    body.insert(body.end(), profile.begin(), profile.end());
    return body;
}

// The header fields come from the arguments and not from the code stream, so a test can make the
// two disagree.
BytesT jp2_file(const BytesT& code_stream, const BytesT& colour_body, int32_t width, int32_t height,
                int32_t components, int32_t bits, const BytesT& extra_header_boxes) {
    BytesT out = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    BytesT file_type = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
    const BytesT ftyp = box("ftyp", file_type);
    out.insert(out.end(), ftyp.begin(), ftyp.end());

    BytesT image_header;
    // The image header stores the height before the width.
    append_u32(image_header, uint32_t(height));
    append_u32(image_header, uint32_t(width));
    append_u16(image_header, uint32_t(components));
    // The depth is stored less one, so 8 bits become 7; the top bit stays clear for unsigned
    // samples.
    image_header.push_back(uint8_t(bits - 1));
    image_header.push_back(7); // compression: JPEG-2000
    image_header.push_back(0); // colour space known
    image_header.push_back(0); // no intellectual property box
    BytesT header = box("ihdr", image_header);
    const BytesT colour = box("colr", colour_body);
    header.insert(header.end(), colour.begin(), colour.end());
    header.insert(header.end(), extra_header_boxes.begin(), extra_header_boxes.end());
    const BytesT jp2h = box("jp2h", header);
    out.insert(out.end(), jp2h.begin(), jp2h.end());
    const BytesT jp2c = box("jp2c", code_stream);
    out.insert(out.end(), jp2c.begin(), jp2c.end());
    return out;
}

// A plain byte search that does not follow segment lengths, so the first matching pair counts
// wherever it lies. When none is found the test is marked as failed, but the caller goes on with
// offset 0.
size_t find_marker(const BytesT& data, uint8_t second_byte) {
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == second_byte) {
            return i;
        }
    }
    ADD_FAILURE() << "marker FF " << std::hex << int(second_byte) << " not found";
    return 0;
}

// Overwrites in place, high byte first. at() throws when the field would pass the end, as the
// vector is not grown.
void put_u16(BytesT& data, size_t offset, uint32_t value) {
    data.at(offset) = uint8_t(value >> 8);
    data.at(offset + 1) = uint8_t(value);
}

void put_u32(BytesT& data, size_t offset, uint32_t value) {
    put_u16(data, offset, value >> 16);
    put_u16(data, offset + 2, value & 0xFFFF);
}

// Rows are stored without padding and the bottom one first: in a picture of height 4, y = 0 starts
// 3 rows into the buffer and y = 3 at its beginning.
const uint8_t* picture_row(const zx::DecodedPictureC& picture, int32_t y) {
    return picture.m_pPixels.get() + size_t(picture.m_i32Height - 1 - y) *
                                         size_t(picture.m_i32Width) *
                                         size_t(picture.m_i32BytesPerPixel);
}

} // namespace fixtures
