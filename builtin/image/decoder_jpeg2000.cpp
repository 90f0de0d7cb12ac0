// JPEG-2000 back end of the picture decoder, on OpenJPEG. Before OpenJPEG
// sees the data we read the code stream's SIZ marker (and a JP2 file's
// palette box) ourselves and check the limits there: OpenJPEG sets up every
// tile while reading the header, and sizes the sample planes from it, so a
// forged header would cost memory before any check of ours could run.
// OpenJPEG reads from the caller's bytes through a memory stream; its info
// and warning messages are dropped, its first error message becomes the
// error text. Decoding is strict (a truncated stream fails) and uses worker
// threads. Decoded planes are packed, or converted to sRGB, into the
// bottom-up output. Reentrant: all state lives in the call.
#include "builtin/image/picture_decoder_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <openjpeg.h>

namespace zx::picture {
namespace {

// More workers than this only add start-up cost for the pictures we see.
constexpr int MAX_DECODE_THREADS = 8;

uint32_t read_u16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t ceil_div(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// ---------------------------------------------------------------------------
// Header checks before OpenJPEG

struct BoxC {
    uint32_t m_ui32Type = 0;
    const uint8_t* m_pBody = nullptr;
    size_t m_uBodySize = 0;
};

enum class BoxReadE { BOX, END, OVERRUN };

// Reads the box at data[offset] and steps over it.
BoxReadE next_box(const uint8_t* data, size_t size, size_t& offset, BoxC& box) {
    if (offset == size) {
        return BoxReadE::END;
    }
    if (size - offset < 8) {
        return BoxReadE::OVERRUN;
    }
    const uint8_t* p = data + offset;
    uint64_t length = read_u32(p);
    size_t header = 8;
    if (length == 1) {
        if (size - offset < 16) {
            return BoxReadE::OVERRUN;
        }
        length = uint64_t(read_u32(p + 8)) << 32 | read_u32(p + 12);
        header = 16;
    } else if (length == 0) {
        length = size - offset; // the last box runs to the end
    }
    if (length < header || length > size - offset) {
        return BoxReadE::OVERRUN;
    }
    box.m_ui32Type = read_u32(p + 4);
    box.m_pBody = p + header;
    box.m_uBodySize = size_t(length) - header;
    offset += size_t(length);
    return BoxReadE::BOX;
}

constexpr uint32_t box_type(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

bool check_component_count(int64_t count, std::string* error) {
    if (count > PICTURE_MAX_COMPONENTS) {
        return fail(error, "too many components: " + std::to_string(count));
    }
    return true;
}

// The code stream of a JP2 file; also checks the palette box, whose columns
// become components when OpenJPEG applies it.
bool find_code_stream(const uint8_t* data, size_t size, const uint8_t*& stream, size_t& stream_size,
                      std::string* error) {
    size_t offset = 0;
    BoxC box;
    BoxReadE read;
    while ((read = next_box(data, size, offset, box)) == BoxReadE::BOX) {
        if (box.m_ui32Type == box_type("jp2h")) {
            size_t inner = 0;
            BoxC child;
            while (next_box(box.m_pBody, box.m_uBodySize, inner, child) == BoxReadE::BOX) {
                if (child.m_ui32Type == box_type("pclr") && child.m_uBodySize >= 3 &&
                    !check_component_count(child.m_pBody[2], error)) {
                    return false;
                }
            }
        } else if (box.m_ui32Type == box_type("jp2c")) {
            stream = box.m_pBody;
            stream_size = box.m_uBodySize;
            return true;
        }
    }
    return fail(error, read == BoxReadE::OVERRUN ? "JPEG-2000: file is truncated"
                                                 : "JPEG-2000: no code stream");
}

// Checks the SIZ marker that opens every code stream: picture size, component
// count, equal component sizes, tile count.
bool check_code_stream_header(const uint8_t* stream, size_t size, std::string* error) {
    constexpr size_t SIZ_FIXED = 42; // SOC, SIZ marker and the fields up to Csiz
    if (size < SIZ_FIXED || read_u16(stream) != 0xFF4F || read_u16(stream + 2) != 0xFF51) {
        return fail(error, "JPEG-2000: invalid code stream header");
    }
    const uint8_t* siz = stream + 4; // Lsiz
    const uint64_t image_x1 = read_u32(siz + 4);
    const uint64_t image_y1 = read_u32(siz + 8);
    const uint64_t image_x0 = read_u32(siz + 12);
    const uint64_t image_y0 = read_u32(siz + 16);
    const uint64_t tile_width = read_u32(siz + 20);
    const uint64_t tile_height = read_u32(siz + 24);
    const uint64_t tile_x0 = read_u32(siz + 28);
    const uint64_t tile_y0 = read_u32(siz + 32);
    const uint32_t components = read_u16(siz + 36);
    if (image_x1 <= image_x0 || image_y1 <= image_y0 || tile_width == 0 || tile_height == 0 ||
        tile_x0 > image_x0 || tile_y0 > image_y0 || components == 0 ||
        size < SIZ_FIXED + 3 * size_t(components)) {
        return fail(error, "JPEG-2000: invalid code stream header");
    }
    if (!check_component_count(components, error)) {
        return false;
    }
    int64_t width = 0;
    int64_t height = 0;
    for (uint32_t c = 0; c < components; ++c) {
        const uint32_t dx = siz[38 + 3 * c + 1];
        const uint32_t dy = siz[38 + 3 * c + 2];
        if (dx == 0 || dy == 0) {
            return fail(error, "JPEG-2000: invalid code stream header");
        }
        const int64_t w = int64_t(ceil_div(image_x1, dx) - ceil_div(image_x0, dx));
        const int64_t h = int64_t(ceil_div(image_y1, dy) - ceil_div(image_y0, dy));
        if (c == 0) {
            width = w;
            height = h;
        } else if (w != width || h != height) {
            return fail(error, "components differ in size");
        }
    }
    char text[SIZE_TEXT_LENGTH];
    if (!check_size(width, height, text, sizeof text)) {
        return fail(error, text);
    }
    const uint64_t tiles =
        ceil_div(image_x1 - tile_x0, tile_width) * ceil_div(image_y1 - tile_y0, tile_height);
    if (tiles > uint64_t(PICTURE_MAX_TILES)) {
        return fail(error, "too many tiles: " + std::to_string(tiles));
    }
    return true;
}

// ---------------------------------------------------------------------------
// OpenJPEG plumbing

struct MemoryStreamC {
    const uint8_t* m_pData;
    size_t m_uSize;
    size_t m_uPosition;
};

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user) {
    MemoryStreamC& s = *static_cast<MemoryStreamC*>(user);
    const size_t n = std::min<size_t>(count, s.m_uSize - s.m_uPosition);
    if (n == 0) {
        return OPJ_SIZE_T(-1);
    }
    std::memcpy(buffer, s.m_pData + s.m_uPosition, n);
    s.m_uPosition += n;
    return n;
}

OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user) {
    MemoryStreamC& s = *static_cast<MemoryStreamC*>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(size_t(-count), s.m_uPosition);
        s.m_uPosition -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t n = std::min<size_t>(size_t(count), s.m_uSize - s.m_uPosition);
    if (n == 0 && count > 0) {
        return -1;
    }
    s.m_uPosition += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL stream_seek(OPJ_OFF_T position, void* user) {
    MemoryStreamC& s = *static_cast<MemoryStreamC*>(user);
    if (position < 0 || uint64_t(position) > s.m_uSize) {
        return OPJ_FALSE;
    }
    s.m_uPosition = size_t(position);
    return OPJ_TRUE;
}

// Keeps OpenJPEG's first error text; worker threads may report too.
struct MessagesC {
    std::mutex m_rLock;
    std::string m_sFirstError;
};

void on_opj_error(const char* text, void* user) {
    MessagesC& messages = *static_cast<MessagesC*>(user);
    std::lock_guard<std::mutex> lock(messages.m_rLock);
    if (messages.m_sFirstError.empty() && text != nullptr) {
        messages.m_sFirstError = text;
        while (!messages.m_sFirstError.empty() &&
               (messages.m_sFirstError.back() == '\n' || messages.m_sFirstError.back() == ' ')) {
            messages.m_sFirstError.pop_back();
        }
    }
}

void on_opj_quiet(const char*, void*) {}

// Releases whatever OpenJPEG objects were made, once, on every path.
struct OpenJpegC {
    opj_stream_t* m_pStream = nullptr;
    opj_codec_t* m_pCodec = nullptr;
    opj_image_t* m_pImage = nullptr;

    OpenJpegC() = default;
    OpenJpegC(const OpenJpegC&) = delete;
    OpenJpegC& operator=(const OpenJpegC&) = delete;
    ~OpenJpegC() {
        if (m_pImage != nullptr) {
            opj_image_destroy(m_pImage);
        }
        if (m_pCodec != nullptr) {
            opj_destroy_codec(m_pCodec);
        }
        if (m_pStream != nullptr) {
            opj_stream_destroy(m_pStream);
        }
    }
};

bool opj_failed(std::string* error, MessagesC& messages, const char* step) {
    std::lock_guard<std::mutex> lock(messages.m_rLock);
    return fail(error, "JPEG-2000: " + (messages.m_sFirstError.empty() ? std::string(step)
                                                                       : messages.m_sFirstError));
}

int decode_threads() {
    if (!opj_has_thread_support()) {
        return 0;
    }
    return std::clamp(opj_get_num_cpus(), 1, MAX_DECODE_THREADS);
}

// ---------------------------------------------------------------------------
// Output

// Packs the planes as they are: ceil(precision / 8) bytes per sample, most
// significant first, components interleaved, bottom row first.
void pack_planes(const PlaneSetC& planes, const int32_t* bytes, uint8_t* out) {
    const int32_t w = planes.m_i32Width;
    const int32_t h = planes.m_i32Height;
    const int32_t n = planes.m_i32Count;
    bool all_single = true;
    for (int32_t c = 0; c < n; ++c) {
        all_single = all_single && bytes[c] == 1;
    }
    for (int32_t row = h - 1; row >= 0; --row) {
        const size_t first = size_t(row) * size_t(w);
        if (all_single && n == 3) {
            const int32_t* r = planes.m_rPlanes[0].m_pData + first;
            const int32_t* g = planes.m_rPlanes[1].m_pData + first;
            const int32_t* b = planes.m_rPlanes[2].m_pData + first;
            for (int32_t x = 0; x < w; ++x, out += 3) {
                out[0] = uint8_t(r[x]);
                out[1] = uint8_t(g[x]);
                out[2] = uint8_t(b[x]);
            }
        } else if (all_single) {
            for (int32_t x = 0; x < w; ++x) {
                for (int32_t c = 0; c < n; ++c) {
                    *out++ = uint8_t(planes.m_rPlanes[c].m_pData[first + size_t(x)]);
                }
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                for (int32_t c = 0; c < n; ++c) {
                    const uint32_t v = uint32_t(planes.m_rPlanes[c].m_pData[first + size_t(x)]);
                    for (int32_t shift = 8 * (bytes[c] - 1); shift >= 0; shift -= 8) {
                        *out++ = uint8_t(v >> shift);
                    }
                }
            }
        }
    }
}

enum class ConversionE { NONE, GREY, YCC, CMYK, ICC };

// Which conversion the decoded colour space needs; fails for the ones we
// cannot turn into sRGB (CIELab, unknown enumerated spaces).
bool choose_conversion(const opj_image_t& image, ConversionE& conversion, std::string* error) {
    const uint32_t count = image.numcomps;
    if (image.icc_profile_buf != nullptr) {
        // OpenJPEG passes CIELab parameters in the profile slot with length 0.
        if (image.icc_profile_len == 0) {
            return fail(error, "unsupported colour space");
        }
        conversion = ConversionE::ICC;
        return true;
    }
    switch (image.color_space) {
    case OPJ_CLRSPC_SRGB:
        conversion = ConversionE::NONE;
        return true;
    case OPJ_CLRSPC_UNSPECIFIED:
        // A bare code stream says nothing: three or more components are
        // taken as sRGB, fewer as grey.
        conversion = count >= 3 ? ConversionE::NONE : ConversionE::GREY;
        return true;
    case OPJ_CLRSPC_GRAY:
        conversion = ConversionE::GREY;
        return true;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
        conversion = ConversionE::YCC;
        if (count < 3) {
            return fail(error, "colour conversion failed: YCC needs 3 components");
        }
        return true;
    case OPJ_CLRSPC_CMYK:
        conversion = ConversionE::CMYK;
        if (count < 4) {
            return fail(error, "colour conversion failed: CMYK needs 4 components");
        }
        return true;
    default:
        return fail(error, "unsupported colour space");
    }
}

} // namespace

bool decode_jpeg2000(const uint8_t* data, size_t size, bool jp2_file, DecodedPictureC& out,
                     std::string* error) {
    const uint8_t* stream = data;
    size_t stream_size = size;
    if (jp2_file && !find_code_stream(data, size, stream, stream_size, error)) {
        return false;
    }
    if (!check_code_stream_header(stream, stream_size, error)) {
        return false;
    }

    MessagesC messages;
    MemoryStreamC source{data, size, 0};
    OpenJpegC opj;
    opj.m_pStream = opj_stream_create(64 * 1024, OPJ_TRUE);
    opj.m_pCodec = opj_create_decompress(jp2_file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (opj.m_pStream == nullptr || opj.m_pCodec == nullptr) {
        return fail(error, "out of memory");
    }
    opj_stream_set_read_function(opj.m_pStream, stream_read);
    opj_stream_set_skip_function(opj.m_pStream, stream_skip);
    opj_stream_set_seek_function(opj.m_pStream, stream_seek);
    opj_stream_set_user_data(opj.m_pStream, &source, nullptr);
    opj_stream_set_user_data_length(opj.m_pStream, size);
    opj_set_info_handler(opj.m_pCodec, on_opj_quiet, nullptr);
    opj_set_warning_handler(opj.m_pCodec, on_opj_quiet, nullptr);
    opj_set_error_handler(opj.m_pCodec, on_opj_error, &messages);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(opj.m_pCodec, &parameters) ||
        !opj_decoder_set_strict_mode(opj.m_pCodec, OPJ_TRUE)) {
        return opj_failed(error, messages, "decoder set-up failed");
    }
    if (const int threads = decode_threads(); threads > 1) {
        opj_codec_set_threads(opj.m_pCodec, threads);
    }
    if (!opj_read_header(opj.m_pStream, opj.m_pCodec, &opj.m_pImage) || opj.m_pImage == nullptr) {
        return opj_failed(error, messages, "header could not be read");
    }
    if (!opj_decode(opj.m_pCodec, opj.m_pStream, opj.m_pImage) ||
        !opj_end_decompress(opj.m_pCodec, opj.m_pStream)) {
        return opj_failed(error, messages, "decoding failed");
    }

    // What OpenJPEG produced, checked again: a palette or channel definitions
    // may have changed the components since the header.
    const opj_image_t& image = *opj.m_pImage;
    if (image.numcomps == 0 || image.comps == nullptr) {
        return fail(error, "JPEG-2000: no components");
    }
    if (!check_component_count(image.numcomps, error)) {
        return false;
    }
    PlaneSetC planes;
    planes.m_i32Count = int32_t(image.numcomps);
    planes.m_i32Width = int32_t(image.comps[0].w);
    planes.m_i32Height = int32_t(image.comps[0].h);
    char text[SIZE_TEXT_LENGTH];
    if (!check_size(image.comps[0].w, image.comps[0].h, text, sizeof text)) {
        return fail(error, text);
    }
    int32_t bytes[PICTURE_MAX_COMPONENTS] = {};
    int32_t bytes_per_pixel = 0;
    for (int32_t c = 0; c < planes.m_i32Count; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.w != image.comps[0].w || comp.h != image.comps[0].h) {
            return fail(error, "components differ in size");
        }
        if (comp.data == nullptr || comp.prec == 0 || comp.prec > 32) {
            return fail(error, "JPEG-2000: component " + std::to_string(c) + " not decoded");
        }
        planes.m_rPlanes[c] = PlaneC{comp.data, int32_t(comp.prec), comp.sgnd != 0};
        bytes[c] = int32_t(comp.prec + 7) / 8;
        bytes_per_pixel += bytes[c];
    }

    ConversionE conversion = ConversionE::NONE;
    if (!choose_conversion(image, conversion, error)) {
        return false;
    }
    if (conversion != ConversionE::NONE) {
        bytes_per_pixel = 3;
    }
    uint8_t* pixels = allocate_pixels(planes.m_i32Width, planes.m_i32Height, bytes_per_pixel);
    if (pixels == nullptr) {
        return fail(error, "out of memory");
    }
    out.m_pPixels.reset(pixels);
    bool converted = true;
    switch (conversion) {
    case ConversionE::NONE:
        pack_planes(planes, bytes, pixels);
        break;
    case ConversionE::GREY:
        grey_to_rgb(planes, pixels);
        break;
    case ConversionE::YCC:
        ycc_to_rgb(planes, pixels);
        break;
    case ConversionE::CMYK:
        cmyk_to_rgb(planes, pixels);
        break;
    case ConversionE::ICC:
        converted = icc_to_rgb(planes, image.icc_profile_buf, image.icc_profile_len, pixels, error);
        break;
    }
    if (!converted) {
        out = DecodedPictureC{};
        return false;
    }
    out.m_i32Width = planes.m_i32Width;
    out.m_i32Height = planes.m_i32Height;
    out.m_i32BytesPerPixel = bytes_per_pixel;
    return true;
}

} // namespace zx::picture
