// The pictures of "kestrune", painted in code so the production carries no
// opaque binary sources. Writes PPM pictures (and one TGA with alpha) into
// the folder given; the build turns them into JPEG and JPEG-2000 files.
// Deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Computes six pictures pixel by pixel and writes each to its own file in the output folder. Each
// painter fills an Image, a zeroed byte buffer with interleaved channels, and returns it to main,
// which passes it straight to a save function. The painters work in doubles and go through clamp8
// for computed colours. The channel count ties a painter to its writer: three channels go to
// save_ppm, four to save_tga. The one piece of shared state is the random seed, which only sky
// advances, so the other painters can be reordered without changing a pixel.
constexpr double PI = 3.14159265358979323846;

struct Image {
    int w, h, ch;
    std::vector<uint8_t> px;
    // The cast comes first so that the whole product is computed in size_t and not in int. A 1024
    // x 512 picture with 3 channels gets 1,572,864 zero bytes.
    Image(int w, int h, int ch) : w(w), h(h), ch(ch), px(static_cast<size_t>(w) * h * ch, 0) {}
    // Gives the first channel byte of a pixel, row by row from the top. There is no bounds check,
    // so callers must keep x below w and y below h.
    uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * ch]; }
};

// Clamping has to come before the cast, because converting an out-of-range double to uint8_t is
// undefined. The fraction is cut off, not rounded: 254.9 becomes 254.
uint8_t clamp8(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// The pixel bytes go out exactly as stored, so the image must have three channels in RGB order. A
// file that cannot be opened ends the whole program with status 1.
void save_ppm(const std::string& path, const Image& im)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "P6\n%d %d\n255\n", im.w, im.h);
    std::fwrite(im.px.data(), 1, im.px.size(), f);
    std::fclose(f);
}

// Uncompressed 32-bit TGA, top-left origin.
void save_tga(const std::string& path, const Image& im)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // Type 2 is uncompressed true colour. Sizes are stored low byte first, so a width of 512
    // becomes 0, 2. In the last byte, 0x28, the low bits give 8 alpha bits and bit 5 puts the
    // origin at the top left.
    uint8_t hdr[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       static_cast<uint8_t>(im.w & 0xFF), static_cast<uint8_t>(im.w >> 8),
                       static_cast<uint8_t>(im.h & 0xFF), static_cast<uint8_t>(im.h >> 8), 32, 0x28};
    std::fwrite(hdr, 1, 18, f);
    // TGA stores blue first, so red and blue swap places here. The step of four requires a
    // four-channel image.
    for (size_t i = 0; i < im.px.size(); i += 4) {
        const uint8_t bgra[4] = {im.px[i + 2], im.px[i + 1], im.px[i], im.px[i + 3]};
        std::fwrite(bgra, 1, 4, f);
    }
    std::fclose(f);
}

uint32_t g_seed = 77u;
// Steps a linear congruential generator and keeps its upper 24 bits, giving a value from 0 up to
// but not including 1. That upper limit matters: rnd() * im.w cut to an int stays a valid column.
double rnd()
{
    g_seed = g_seed * 1664525u + 1013904223u;
    return static_cast<double>(g_seed >> 8) / 16777216.0;
}

// Night sky: deep gradient, a glow on the horizon, stars, hills.
Image sky()
{
    Image im(1024, 512, 3);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const double v = static_cast<double>(y) / im.h;
            // A bell curve centred 78% of the way down, near row 399 of 512, where it adds its
            // full 200 to red.
            const double glow = std::exp(-std::pow((v - 0.78) * 5.0, 2.0));
            uint8_t* p = im.at(x, y);
            p[0] = clamp8(12 + 40 * v + 200 * glow);
            p[1] = clamp8(8 + 20 * v + 90 * glow);
            p[2] = clamp8(40 + 70 * (1 - v) + 60 * glow);
        }
    for (int i = 0; i < 420; ++i) {
        const int x = static_cast<int>(rnd() * im.w);
        // Stars stay in rows 0 to 332. The hills start no higher than 0.73 of the height, row 373,
        // so they cannot cover a star.
        const int y = static_cast<int>(rnd() * im.h * 0.65);
        const double b = 120 + rnd() * 135;
        uint8_t* p = im.at(x, y);
        p[0] = p[1] = clamp8(b);
        p[2] = clamp8(b + 20);
    }
    for (int x = 0; x < im.w; ++x) {
        const double hill = 0.82 + 0.06 * std::sin(x * 0.011) + 0.03 * std::sin(x * 0.037 + 1.0);
        // The two sines move the ridge between 0.73 and 0.91 of the height, so the start row is
        // inside the image for every column.
        for (int y = static_cast<int>(hill * im.h); y < im.h; ++y) {
            uint8_t* p = im.at(x, y);
            p[0] = 10;
            p[1] = 6;
            p[2] = 18;
        }
    }
    return im;
}

Image plasma()
{
    Image im(512, 512, 3);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const double u = x / 64.0, v = y / 64.0;
            // Four sines sum to between -4 and 4, which the colour lines turn into a phase of up
            // to one full turn either way. The offsets 2.1 and 4.2 set the channels about a third
            // of a turn apart.
            const double s = std::sin(u) + std::sin(v * 1.3) + std::sin((u + v) * 0.7) +
                             std::sin(std::sqrt(u * u + v * v) * 1.5);
            uint8_t* p = im.at(x, y);
            p[0] = clamp8(128 + 127 * std::sin(s * PI * 0.5));
            p[1] = clamp8(128 + 127 * std::sin(s * PI * 0.5 + 2.1));
            p[2] = clamp8(128 + 127 * std::sin(s * PI * 0.5 + 4.2));
        }
    return im;
}

Image rings()
{
    Image im(640, 480, 3);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const double dx = x - 320.0, dy = y - 240.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            // The angle term twists the rings into a three-armed spiral. Where atan2 jumps from PI
            // to -PI the phase shifts by three whole turns, so no seam shows; a factor that is not
            // a whole number would make one.
            const double band = 0.5 + 0.5 * std::sin(r * 0.12 - a * 3.0);
            uint8_t* p = im.at(x, y);
            p[0] = clamp8(30 + 225 * band * std::exp(-r / 300));
            p[1] = clamp8(20 + 120 * band);
            p[2] = clamp8(90 + 160 * (1 - band) * std::exp(-r / 400));
        }
    return im;
}

// Four tiles in a 2x2 atlas, for the image map.
Image tiles()
{
    Image im(512, 512, 3);
    const uint8_t col[4][3] = {{230, 70, 60}, {60, 200, 120}, {70, 110, 240}, {240, 200, 60}};
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            // Tiles are numbered by row: x = 300, y = 10 gives 1, the green tile at the top right.
            const int t = (x / 256) + 2 * (y / 256);
            const int lx = x % 256 - 128, ly = y % 256 - 128;
            const double d = std::sqrt(static_cast<double>(lx * lx + ly * ly));
            const double shade = (d < 90 ? 1.0 : 0.45) * (0.75 + 0.25 * std::cos(d * 0.2));
            uint8_t* p = im.at(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = clamp8(col[t][c] * shade);
        }
    return im;
}

// 5x7 glyphs for the letters the title needs.
const char* glyph(char c)
{
    // Each string holds 35 characters, seven rows of five from the top. The default is a full
    // blank glyph, so the caller's index gy * 5 + gx stays in range for other letters too.
    switch (c) {
    case 'K': return "10001100101010011000101001001010001";
    case 'E': return "11111100001000011110100001000011111";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'R': return "11110100011000111110101001001010001";
    case 'U': return "10001100011000110001100011000101110";
    case 'N': return "10001110011010110011100011000110001";
    default: return "00000000000000000000000000000000000";
    }
}

// The title in soft-edged letters on a transparent background.
Image logo()
{
    const std::string text = "KESTRUNE";
    Image im(512, 128, 4);
    // Glyphs are 5 cells wide with one between: the whole word must fit.
    const int cell = std::min(14, (im.w - 32) / (static_cast<int>(text.size()) * 6 - 1));
    // For eight letters the cell is min(14, 480 / 47) = 10 pixels and the word is 470 wide. The
    // added cell takes off the gap after the last letter, so x0 is (512 - 480 + 10) / 2 = 21.
    const int x0 = (im.w - static_cast<int>(text.size()) * 6 * cell + cell) / 2;
    const int y0 = (im.h - 7 * cell) / 2;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            double best = 1e9;
            for (size_t i = 0; i < text.size(); ++i) {
                const char* g = glyph(text[i]);
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 5; ++gx) {
                        if (g[gy * 5 + gx] != '1')
                            continue;
                        const double cx = x0 + (static_cast<int>(i) * 6 + gx) * cell + cell * 0.5;
                        const double cy = y0 + gy * cell + cell * 0.5;
                        // Signed distance to the edge of a square cell: -5 at the centre of a
                        // 10-pixel cell, 0 on the edge, positive outside. The smallest over all
                        // lit cells is the distance to the lettering.
                        const double d = std::max(std::fabs(x - cx), std::fabs(y - cy)) - cell * 0.5;
                        best = std::min(best, d);
                    }
            }
            uint8_t* p = im.at(x, y);
            // Opacity ramps from 1 to 0 over the one pixel around the edge, which softens it. The
            // glow is 0.6 up to the edge and fades outwards by a factor of e every 6 pixels.
            const double core = std::clamp(0.5 - best, 0.0, 1.0);
            const double glow = std::exp(-std::max(best, 0.0) / 6.0) * 0.6;
            const double a = std::max(core, glow);
            const double v = static_cast<double>(y) / im.h;
            p[0] = clamp8(255 * (core + (1 - core) * 0.9));
            p[1] = clamp8(255 * (core * (0.95 - 0.4 * v) + (1 - core) * 0.45));
            p[2] = clamp8(255 * (core * (0.7 + 0.3 * v) + (1 - core) * 0.9));
            p[3] = clamp8(255 * a);
        }
    return im;
}

// The setup dialog's picture: a small emblem, 256 x 256.
Image emblem()
{
    Image im(256, 256, 3);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const double dx = x - 128.0, dy = y - 128.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            // The outline's radius swings between 52 and 88 pixels five times around the circle,
            // which makes five rounded points.
            const double star = std::cos(a * 5.0) * 18 + 70;
            const double in = r < star ? 1.0 : 0.0;
            uint8_t* p = im.at(x, y);
            p[0] = clamp8(20 + in * 220 + (1 - in) * 40 * std::exp(-r / 90));
            p[1] = clamp8(14 + in * 150);
            p[2] = clamp8(50 + in * 60 + (1 - in) * 100 * std::exp(-r / 120));
        }
    return im;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    // The folder must already exist, since fopen creates files but not directories. The first
    // failed save exits, leaving the later pictures unwritten.
    const std::string dir = argv[1];
    save_ppm(dir + "/sky.ppm", sky());
    save_ppm(dir + "/plasma.ppm", plasma());
    save_ppm(dir + "/rings.ppm", rings());
    save_ppm(dir + "/tiles.ppm", tiles());
    save_tga(dir + "/logo.tga", logo());
    save_ppm(dir + "/emblem.ppm", emblem());
    return 0;
}
