// The desktop icon, made from the setup dialog's picture: the PPM the
// player carries, written as PNG files of 256, 128, 64, 32 and 16 pixels
// (each an average of the picture's pixel blocks) into the folder given, as
// NxN.png. The picture's sides must be a multiple of 256 and equal.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include "resources/ppm_picture.h"

namespace {

bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int side)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "zx_demo_icon: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE.ppm OUTDIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const zx::DialogPictureC pic = zx::picture_from_ppm(data.data(), data.size());
    const int side = pic.m_i32Width;
    if (!pic.usable() || side != pic.m_i32Height || side % 256 != 0) {
        std::fprintf(stderr, "zx_demo_icon: %s is not a square P6 picture with sides a multiple of 256\n", argv[1]);
        return 1;
    }
    for (int size = 256; size >= 16; size /= 2) {
        const int block = side / size;
        std::vector<uint8_t> out(static_cast<size_t>(size) * size * 3);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c) {
                    unsigned sum = 0;
                    for (int by = 0; by < block; ++by)
                        for (int bx = 0; bx < block; ++bx)
                            sum += pic.m_pRgb[((static_cast<size_t>(y) * block + by) * side + x * block + bx) * 3 + c];
                    out[(static_cast<size_t>(y) * size + x) * 3 + c] =
                        static_cast<uint8_t>((sum + block * block / 2) / (block * block));
                }
        const std::string path = std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!write_png(path, out, size))
            return 1;
    }
    return 0;
}
