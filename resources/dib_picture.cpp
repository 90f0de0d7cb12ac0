/*
 * Converts between the dialogs' top-down RGB pixels and an uncompressed 24-bit Windows DIB, a
 * header followed directly by padded rows. Both directions swap red and blue and take the row
 * length from row_bytes; writing is bottom-up, while reading accepts either order. Input that
 * cannot be used gives an empty vector or a picture without pixels.
 */
#include "resources/dib_picture.h"

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr uint16_t BITS_PER_PIXEL = 24;
constexpr uint32_t BI_RGB = 0;
// The same limit as in DialogPictureC::usable, so a decoded picture passes that test.
constexpr int32_t SIDE_MAX = 4096;

size_t row_bytes(int32_t width)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16, width 4 stays at
    // 12.
    return (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
}

} // namespace

std::vector<uint8_t> dib_from_picture(const DialogPictureC& picture)
{
    if (!picture.usable())
        return {};
    const int32_t w = picture.m_i32Width;
    const int32_t h = picture.m_i32Height;
    const size_t stride = row_bytes(w);
    // The zero fill also supplies the row padding and the header fields not written below.
    std::vector<uint8_t> out(DIB_HEADER_SIZE + stride * static_cast<size_t>(h), 0);
    uint8_t* header = out.data();
    pe_put_u32(header, uint32_t(DIB_HEADER_SIZE));
    pe_put_u32(header + 4, uint32_t(w));
    pe_put_u32(header + 8, uint32_t(h)); // positive: bottom-up
    header[12] = 1;                      // planes
    header[14] = BITS_PER_PIXEL;
    pe_put_u32(header + 16, BI_RGB);
    pe_put_u32(header + 20, uint32_t(stride * static_cast<size_t>(h)));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = picture.m_pRgb + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        uint8_t* dst = out.data() + DIB_HEADER_SIZE + static_cast<size_t>(h - 1 - y) * stride;
        for (int32_t x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return out;
}

// The result points into rgb, so the caller must keep that vector alive and unresized while using
// it. A refused DIB leaves rgb untouched.
DialogPictureC picture_from_dib(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb)
{
    DialogPictureC picture;
    if (!data || size < DIB_HEADER_SIZE)
        return picture;
    const uint32_t headerSize = pe_u32(data);
    const int32_t w = static_cast<int32_t>(pe_u32(data + 4));
    const int32_t rawHeight = static_cast<int32_t>(pe_u32(data + 8));
    const bool topDown = rawHeight < 0;
    // INT32_MIN has no positive counterpart, so it is refused before the negation below;
    // headerSize > size is refused so that the later subtraction cannot wrap.
    if (headerSize < DIB_HEADER_SIZE || headerSize > size || pe_u16(data + 12) != 1 ||
        pe_u16(data + 14) != BITS_PER_PIXEL || pe_u32(data + 16) != BI_RGB || rawHeight == INT32_MIN)
        return picture;
    const int32_t h = topDown ? -rawHeight : rawHeight;
    if (w <= 0 || h <= 0 || w > SIDE_MAX || h > SIDE_MAX)
        return picture;
    const size_t stride = row_bytes(w);
    // Counts the whole rows that the remaining bytes hold, padding included, so the loop cannot
    // read past the data.
    if ((size - headerSize) / stride < static_cast<size_t>(h))
        return picture;
    rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = data + headerSize + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        for (int32_t x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    picture.m_pRgb = rgb.data();
    picture.m_i32Width = w;
    picture.m_i32Height = h;
    picture.m_uiSize = rgb.size();
    return picture;
}

} // namespace zx
