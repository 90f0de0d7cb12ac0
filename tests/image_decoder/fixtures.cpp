// Test pictures for the picture decoder; see fixtures.h.
#include "fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace fixtures {
namespace fs = std::filesystem;

// Makes rasters with computed samples, has external encoders turn them into pictures through files
// in a scratch folder, and reads the encoded bytes back. `cjpeg` and `opj_compress` share that
// path: a fresh file stem, an input file, a shell command, then the output's bytes or an empty
// result. `jp2_file` needs no tool: it frames a code stream with `box` and the big-endian helpers.
// Tests can then locate a marker with `find_marker` and overwrite fields with `put_u16` and
// `put_u32`. The scratch folder and the file counter are shared by the whole process.
RasterC::RasterC(int32_t width, int32_t height, int32_t components, int32_t bits)
    : m_i32Width(width), m_i32Height(height), m_i32Components(components), m_i32Bits(bits),
      m_rSamples(size_t(width) * size_t(height) * size_t(components)) {}

RasterC quadrants(int32_t width, int32_t height, const std::vector<std::vector<uint32_t>>& colours,
                  int32_t bits) {
    // The first colour sets the component count, so there must be four colours, each with at least
    // that many samples.
    const int32_t components = int32_t(colours[0].size());
    RasterC raster(width, height, components, bits);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1. With odd sizes the extra row or
            // column goes to the bottom or right: at width 5, columns 0 and 1 are left, 2 to 4
            // right.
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
                // The remainder keeps samples within 8 bits. At width 64, x 32, y 5, c 1 the sum
                // is 127 + 70 + 60 = 257, which wraps to 1.
                raster.at(x, y, c) = uint32_t((x * 255 / width + y * 7 * (c + 1) + c * 60) % 256);
            }
        }
    }
    return raster;
}

namespace {

struct ScratchC {
    fs::path m_rPath;
    ScratchC() {
        std::random_device random;
        std::ostringstream name;
        // Two random numbers in the name keep test processes that run side by side out of each
        // other's folder.
        name << "zx-image-decoder-" << std::hex << random() << random();
        m_rPath = fs::temp_directory_path() / name.str();
        fs::create_directories(m_rPath);
    }
    ~ScratchC() {
        // With an error code `remove_all` reports failure instead of throwing; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(m_rPath, ignored);
    }
};

void append_u16(BytesT& out, uint32_t v) {
    // High byte first; the casts drop all above 16 bits, so 0x12345 is stored as 23 45.
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void append_u32(BytesT& out, uint32_t v) {
    append_u16(out, v >> 16);
    append_u16(out, v & 0xFFFF);
}

int32_t unique_number() {
    static int32_t next = 0;
    return next++;
}

// PNM for 1 or 3 components (P5/P6, big-endian above 8 bits).
void write_pnm(const RasterC& raster, const fs::path& path) {
    std::ostringstream header;
    // The last header line is the largest sample value, 255 for 8 bits and 65535 for 16. It tells
    // the reader whether samples take one byte or two, so it must agree with the loop below.
    header << (raster.m_i32Components == 1 ? "P5" : "P6") << "\n"
           << raster.m_i32Width << " " << raster.m_i32Height << "\n"
           << ((1u << raster.m_i32Bits) - 1) << "\n";
    const std::string text = header.str();
    BytesT bytes(text.begin(), text.end());
    for (uint32_t v : raster.m_rSamples) {
        if (raster.m_i32Bits > 8) {
            append_u16(bytes, v);
        } else {
            bytes.push_back(uint8_t(v));
        }
    }
    write_file(path, bytes);
}

// opj_compress's raw input: component planes one after the other, each at
// its own subsampled size, big-endian above 8 bits.
void write_raw(const RasterC& raster, const std::vector<std::pair<int32_t, int32_t>>& steps,
               const fs::path& path) {
    BytesT bytes;
    for (int32_t c = 0; c < raster.m_i32Components; ++c) {
        const auto [dx, dy] = steps.empty() ? std::pair{1, 1} : steps[size_t(c)];
        // Keeps the samples at multiples of the step, so sizes round up: width 5 with step 2 takes
        // x = 0, 2 and 4. A step must be at least 1 for the loop to advance.
        for (int32_t y = 0; y < raster.m_i32Height; y += dy) {
            for (int32_t x = 0; x < raster.m_i32Width; x += dx) {
                const uint32_t v = raster.at(x, y, c);
                if (raster.m_i32Bits > 8) {
                    append_u16(bytes, v);
                } else {
                    bytes.push_back(uint8_t(v));
                }
            }
        }
    }
    write_file(path, bytes);
}

std::vector<std::pair<int32_t, int32_t>> parse_steps(const std::string& subsampling) {
    std::vector<std::pair<int32_t, int32_t>> steps;
    // Drops the leading sign unread: "@1x1:2x2:2x2" gives (1,1), (2,2), (2,2). An item that does
    // not start with a number makes `std::stoi` throw.
    std::istringstream in(subsampling.empty() ? "" : subsampling.substr(1));
    std::string item;
    while (std::getline(in, item, ':')) {
        const size_t cross = item.find('x');
        steps.emplace_back(std::stoi(item.substr(0, cross)), std::stoi(item.substr(cross + 1)));
    }
    return steps;
}

bool run(const std::string& command) {
    // The tool's own output is discarded, so the failure message below carries the status and the
    // full command.
    const std::string quiet = command + " >/dev/null 2>&1";
    const int status = std::system(quiet.c_str());
    if (status != 0) {
        ADD_FAILURE() << "fixture command failed (" << status << "): " << command;
        return false;
    }
    return true;
}

std::string quoted(const fs::path& path) {
    return "'" + path.native() + "'";
}

} // namespace

const fs::path& scratch() {
    // Created on the first call and destroyed at normal process exit, which removes the folder
    // with its files.
    static const ScratchC folder;
    return folder.m_rPath;
}

BytesT read_file(const fs::path& path) {
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const BytesT& bytes) {
    // The stream is flushed and closed on return, so a command started afterwards finds the
    // complete file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

BytesT cjpeg(const RasterC& raster, const std::string& options) {
    const std::string stem = "pic" + std::to_string(unique_number());
    const fs::path input = scratch() / (stem + (raster.m_i32Components == 1 ? ".pgm" : ".ppm"));
    const fs::path output = scratch() / (stem + ".jpg");
    write_pnm(raster, input);
    if (!run("cjpeg " + options + " -outfile " + quoted(output) + " " + quoted(input))) {
        return {};
    }
    return read_file(output);
}

BytesT opj_compress(const RasterC& raster, const std::string& extension,
                    const std::string& subsampling, const std::string& options) {
    const std::string stem = "pic" + std::to_string(unique_number());
    // A PNM header already states size and depth but cannot express subsampled planes; those and
    // other component counts go through the raw file.
    const bool pnm =
        subsampling.empty() && (raster.m_i32Components == 1 || raster.m_i32Components == 3);
    fs::path input;
    std::string describe;
    if (pnm) {
        input = scratch() / (stem + (raster.m_i32Components == 1 ? ".pgm" : ".ppm"));
        write_pnm(raster, input);
    } else {
        input = scratch() / (stem + ".raw");
        write_raw(raster, parse_steps(subsampling), input);
        // A 64 x 32 picture with 3 components of 8 bits and "@1x1:2x2:2x2" gives "-F
        // 64,32,3,8,u@1x1:2x2:2x2", where u means unsigned samples.
        describe = " -F " + std::to_string(raster.m_i32Width) + "," +
                   std::to_string(raster.m_i32Height) + "," +
                   std::to_string(raster.m_i32Components) + "," + std::to_string(raster.m_i32Bits) +
                   ",u" + subsampling;
    }
    const fs::path output = scratch() / (stem + "." + extension);
    if (!run("opj_compress -n 2 " + options + describe + " -i " + quoted(input) + " -o " +
             quoted(output))) {
        return {};
    }
    return read_file(output);
}

BytesT box(const char (&type)[5], const BytesT& body) {
    BytesT out(8 + body.size());
    // The length counts the 8 header bytes too: a 14-byte body gives 22.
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

BytesT jp2_file(const BytesT& code_stream, const BytesT& colour_body, int32_t width, int32_t height,
                int32_t components, int32_t bits, const BytesT& extra_header_boxes) {
    // The signature box has fixed content and must come first, followed by the file type box.
    BytesT out = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    BytesT file_type = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
    const BytesT ftyp = box("ftyp", file_type);
    out.insert(out.end(), ftyp.begin(), ftyp.end());

    BytesT image_header;
    append_u32(image_header, uint32_t(height));
    append_u32(image_header, uint32_t(width));
    append_u16(image_header, uint32_t(components));
    // Depth is stored less one, so 8 bits become 7.
    image_header.push_back(uint8_t(bits - 1));
    image_header.push_back(7); // compression: JPEG-2000
    image_header.push_back(0); // colour space known
    image_header.push_back(0); // no intellectual property box
    BytesT header = box("ihdr", image_header);
    const BytesT colour = box("colr", colour_body);
    header.insert(header.end(), colour.begin(), colour.end());
    // Extra boxes must already be framed by `box`, unlike `colour_body`, which gets its frame
    // here.
    header.insert(header.end(), extra_header_boxes.begin(), extra_header_boxes.end());
    const BytesT jp2h = box("jp2h", header);
    out.insert(out.end(), jp2h.begin(), jp2h.end());
    const BytesT jp2c = box("jp2c", code_stream);
    out.insert(out.end(), jp2c.begin(), jp2c.end());
    return out;
}

size_t find_marker(const BytesT& data, uint8_t second_byte) {
    // Comparing `i + 1` keeps empty data from wrapping below zero. The scan goes byte by byte, so
    // a matching pair inside a segment's payload counts too.
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == second_byte) {
            return i;
        }
    }
    ADD_FAILURE() << "marker FF " << std::hex << int(second_byte) << " not found";
    return 0;
}

void put_u16(BytesT& data, size_t offset, uint32_t value) {
    // Overwrites in place and never grows the data; `at` throws when the offset lies beyond the
    // end.
    data.at(offset) = uint8_t(value >> 8);
    data.at(offset + 1) = uint8_t(value);
}

void put_u32(BytesT& data, size_t offset, uint32_t value) {
    put_u16(data, offset, value >> 16);
    put_u16(data, offset + 2, value & 0xFFFF);
}

const uint8_t* picture_row(const zx::DecodedPictureC& picture, int32_t y) {
    // In a picture of height 4, row 0 starts three rows into the buffer and row 3 at its
    // beginning. Rows follow each other without padding.
    return picture.m_pPixels.get() + size_t(picture.m_i32Height - 1 - y) *
                                         size_t(picture.m_i32Width) *
                                         size_t(picture.m_i32BytesPerPixel);
}

} // namespace fixtures
