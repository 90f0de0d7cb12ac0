// PNG output of rendered frames: see png_writer.h. libpng reports errors by
// longjmp, so the setjmp frame holds only plain values; the row table lives
// with the caller.
#include "toolkit/render/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

void on_png_error(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text)
        *text = message ? message : "libpng error";
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// False with `error` set when libpng gave up.
bool encode(std::FILE* file, png_bytepp rows, int32_t width, int32_t height, int level, std::string* error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    if (!png) {
        *error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (error->empty())
            *error = "out of memory";
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, level);
    // Sub filtering costs little and keeps fast compression from bloating
    // smooth pictures.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The fourth byte of every pixel is skipped.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void write_png_frame(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height,
                     bool bottomRowFirst, int compressionLevel)
{
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t source = bottomRowFirst ? height - 1 - y : y;
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(source) * stride);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw ToolErrorC("cannot create \"" + path + "\": " + std::strerror(errno));
    std::string error;
    const bool encoded = encode(file, rows.data(), width, height, compressionLevel, &error);
    const bool closed = std::fclose(file) == 0;
    if (!encoded)
        throw ToolErrorC("cannot write \"" + path + "\": " + error);
    if (!closed)
        throw ToolErrorC("cannot write \"" + path + "\": " + std::strerror(errno));
}

} // namespace zx::tools
