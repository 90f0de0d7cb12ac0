/*
 * Reads the three decimal header fields in order and returns a view of the pixel bytes behind
 * them, so the caller's buffer must outlive the picture. Each failed check returns the
 * default-constructed picture.
 */
#include "resources/ppm_picture.h"

#include <cctype>

namespace zx {

namespace {
// Reads one decimal header field after white space and comments.
bool read_field(const uint8_t* d, size_t n, size_t& pos, int32_t& out)
{
    for (;;) {
        while (pos < n && std::isspace(d[pos]))
            ++pos;
        if (pos < n && d[pos] == '#') {
            while (pos < n && d[pos] != '\n')
                ++pos;
            continue;
        }
        break;
    }
    int64_t v = 0;
    size_t digits = 0;
    // The cap keeps v small enough for int32_t. A sixth digit ends the loop and fails the return
    // test, so 99999 is the largest value read.
    while (pos < n && std::isdigit(d[pos]) && digits < 6) {
        v = v * 10 + (d[pos] - '0');
        ++pos;
        ++digits;
    }
    out = static_cast<int32_t>(v);
    return digits > 0 && digits < 6;
}
} // namespace

DialogPictureC picture_from_ppm(const uint8_t* d, size_t n)
{
    DialogPictureC pic;
    if (!d || n < 2 || d[0] != 'P' || d[1] != '6')
        return pic;
    size_t pos = 2;
    int32_t w = 0, h = 0, maxval = 0;
    if (!read_field(d, n, pos, w) || !read_field(d, n, pos, h) || !read_field(d, n, pos, maxval))
        return pic;
    if (pos >= n || !std::isspace(d[pos]) || maxval != 255 || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return pic;
    // Skips exactly one byte, because a pixel byte may itself have the value of a space.
    ++pos;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    if (n - pos < bytes)
        return pic;
    pic.m_pRgb = d + pos;
    pic.m_i32Width = w;
    pic.m_i32Height = h;
    pic.m_uiSize = bytes;
    return pic;
}

} // namespace zx
