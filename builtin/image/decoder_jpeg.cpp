// JPEG back end of the picture decoder, on the libjpeg API of libjpeg-turbo.
// Scanlines go straight into the output buffer, last picture row first, so
// the bottom-up layout costs no extra copy. libjpeg reports fatal errors by
// calling error_exit, which must not return: ours longjmps back into
// run_jpeg. Warnings that mean lost picture data (entropy data cut short or
// broken) are treated as errors too; harmless ones (extra bytes before a
// marker, odd JFIF versions) are ignored.
//
// The end of the data where a marker was expected (JWRN_JPEG_EOF) is only a
// warning: a file whose scans are whole but whose end marker is missing
// decodes. It is an error where that cannot be told from data cut short:
// before the first scan, and in arithmetic-coded files, whose decoder pads
// a scan cut short with zeros without a word. Files with several scans must
// then have every component in a scan and, when progressive, every
// coefficient refined to full precision; a file cut between two scans
// fails. Reentrant: all state lives in one JpegJobC per call.
#include "builtin/image/picture_decoder_internal.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace zx::picture {
namespace {

// Rows handed to libjpeg per call; more than its largest output group, so
// it never buffers rows internally.
constexpr int32_t ROWS_PER_READ = 16;

struct JpegErrorC {
    jpeg_error_mgr m_rManager; // first: libjpeg hands back this pointer
    std::jmp_buf m_rJump;
    char m_szText[JMSG_LENGTH_MAX];
    bool m_bInScans;    // the header is read: the end of the data may be a lost end marker
    bool m_bEndOfData;  // the data ended where a marker was expected
};

// Everything a decode owns, trivially destructible: run_jpeg may be left by
// longjmp, and nothing that needs a destructor may live in its frame.
struct JpegJobC {
    jpeg_decompress_struct m_rInfo;
    JpegErrorC m_rError;
    uint8_t* m_pPixels;
    uint8_t* m_pScratch; // CMYK rows before conversion
    int32_t m_i32Width;
    int32_t m_i32Height;
    bool m_bOwnText; // m_szText holds our own message, not libjpeg's
};

[[noreturn]] void on_error_exit(j_common_ptr info) {
    JpegErrorC* error = reinterpret_cast<JpegErrorC*>(info->err);
    info->err->format_message(info, error->m_szText);
    std::longjmp(error->m_rJump, 1);
}

void on_emit_message(j_common_ptr info, int level) {
    if (level >= 0) {
        return; // trace messages
    }
    JpegErrorC* error = reinterpret_cast<JpegErrorC*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
        if (!error->m_bInScans || reinterpret_cast<j_decompress_ptr>(info)->arith_code) {
            on_error_exit(info);
        }
        // Entropy data that runs out gives JWRN_HIT_MARKER next.
        error->m_bEndOfData = true;
        info->err->num_warnings++;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        on_error_exit(info);
    default:
        info->err->num_warnings++;
        break;
    }
}

void on_output_message(j_common_ptr) {}

// After the data ended early in a file with several scans: whether every
// component came in a scan (its quantisation table is latched then) and,
// for a progressive file, every coefficient reached full precision (its
// last successive-approximation bit is 0). Reads state that
// jpeg_finish_decompress frees.
bool scans_complete(const jpeg_decompress_struct& info) {
    for (int c = 0; c < info.num_components; ++c) {
        if (info.comp_info[c].quant_table == nullptr) {
            return false;
        }
        if (info.progressive_mode) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (info.coef_bits[c][k] != 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool reject(JpegJobC& job, const char* text) {
    std::snprintf(job.m_rError.m_szText, sizeof job.m_rError.m_szText, "%s", text);
    job.m_bOwnText = true;
    return false;
}

// All libjpeg calls. Returns false with job.m_rError.m_szText set.
bool run_jpeg(JpegJobC& job, const uint8_t* data, size_t size) {
    jpeg_decompress_struct& info = job.m_rInfo;
    info.err = jpeg_std_error(&job.m_rError.m_rManager);
    job.m_rError.m_rManager.error_exit = on_error_exit;
    job.m_rError.m_rManager.emit_message = on_emit_message;
    job.m_rError.m_rManager.output_message = on_output_message;
    if (setjmp(job.m_rError.m_rJump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    job.m_rError.m_bInScans = true;

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        info.out_color_space = JCS_CMYK;
    } else if (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
               info.jpeg_color_space == JCS_RGB) {
        info.out_color_space = JCS_RGB; // grey comes out as R = G = B
    } else {
        return reject(job, "unsupported colour space");
    }
    if (!check_size(info.image_width, info.image_height, job.m_rError.m_szText,
                    sizeof job.m_rError.m_szText)) {
        job.m_bOwnText = true;
        return false;
    }
    job.m_i32Width = int32_t(info.image_width);
    job.m_i32Height = int32_t(info.image_height);
    job.m_pPixels = allocate_pixels(job.m_i32Width, job.m_i32Height, 3);
    if (cmyk) {
        job.m_pScratch = allocate_pixels(job.m_i32Width, ROWS_PER_READ, 4);
    }
    if (job.m_pPixels == nullptr || (cmyk && job.m_pScratch == nullptr)) {
        return reject(job, "out of memory");
    }

    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != (cmyk ? 4 : 3)) {
        return reject(job, "unsupported JPEG layout");
    }
    const size_t stride = size_t(job.m_i32Width) * 3;
    const size_t scratch_stride = size_t(job.m_i32Width) * 4;
    JSAMPROW rows[ROWS_PER_READ];
    while (info.output_scanline < info.output_height) {
        const int32_t first = int32_t(info.output_scanline);
        int32_t count = job.m_i32Height - first;
        if (count > ROWS_PER_READ) {
            count = ROWS_PER_READ;
        }
        for (int32_t k = 0; k < count; ++k) {
            rows[k] = cmyk ? job.m_pScratch + size_t(k) * scratch_stride
                           : job.m_pPixels + size_t(job.m_i32Height - 1 - first - k) * stride;
        }
        const int32_t read = int32_t(jpeg_read_scanlines(&info, rows, JDIMENSION(count)));
        if (read <= 0) {
            return reject(job, "JPEG: no scanlines decoded");
        }
        if (cmyk) {
            for (int32_t k = 0; k < read; ++k) {
                cmyk_row_to_rgb(rows[k],
                                job.m_pPixels + size_t(job.m_i32Height - 1 - first - k) * stride,
                                job.m_i32Width, info.saw_Adobe_marker != FALSE);
            }
        }
    }
    if (job.m_rError.m_bEndOfData && !scans_complete(info)) {
        return reject(job, "JPEG: Premature end of JPEG file");
    }
    // Reads on to the end marker, or to the end of the data without one.
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool decode_jpeg(const uint8_t* data, size_t size, DecodedPictureC& out, std::string* error) {
    JpegJobC job{};
    const bool ok = run_jpeg(job, data, size);
    jpeg_destroy_decompress(&job.m_rInfo);
    std::free(job.m_pScratch);
    if (!ok) {
        std::free(job.m_pPixels);
        if (job.m_bOwnText) {
            return fail(error, job.m_rError.m_szText);
        }
        return fail(error, std::string("JPEG: ") + job.m_rError.m_szText);
    }
    out.m_i32Width = job.m_i32Width;
    out.m_i32Height = job.m_i32Height;
    out.m_i32BytesPerPixel = 3;
    out.m_pPixels.reset(job.m_pPixels);
    return true;
}

void cmyk_row_to_rgb(const uint8_t* cmyk, uint8_t* rgb, int32_t width, bool adobe_inverted) {
    // With inverted samples s = 255 - ink, so (1 - ink)(1 - black) is s * k.
    const uint32_t flip = adobe_inverted ? 0 : 255;
    for (int32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const uint32_t k = cmyk[3] ^ flip;
        rgb[0] = uint8_t(((cmyk[0] ^ flip) * k + 127) / 255);
        rgb[1] = uint8_t(((cmyk[1] ^ flip) * k + 127) / 255);
        rgb[2] = uint8_t(((cmyk[2] ^ flip) * k + 127) / 255);
    }
}

} // namespace zx::picture
