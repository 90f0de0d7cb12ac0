// Picture decoder speed on 1920 x 1080 pictures, against the libraries used
// plainly:
// - JPEG: zx::decode_picture (bottom-up RGB, a fresh buffer per picture, as a
//   load does) against tjDecompress2 to top-down RGB, into a fresh buffer and
//   into one reused buffer. Target: decode_picture <= 1.10 x tjDecompress2.
// - JPEG-2000 (lossy JP2): zx::decode_picture against opj_read_header +
//   opj_decode from a memory stream with the same thread count, whose result
//   stays in OpenJPEG's planes (no packing).
// - Resampling: the power-of-two step of a load, 1920 x 1080 -> 2048 x 1024
//   and 640 x 480 -> 512 x 512 RGB, which a load adds to the decode.
// The pictures are made once at start-up with cjpeg and opj_compress from a
// synthetic PPM with smooth areas, edges and noise.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openjpeg.h>
#include <turbojpeg.h>

#include "builtin/image/picture_decoder.h"
#include "builtin/image/resample.h"

namespace {

namespace fs = std::filesystem;
using BytesT = std::vector<uint8_t>;

// Every decode buffer is sized from these two: 1920 x 1080 x 3 bytes of RGB make 6,220,800 bytes.
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

// With repetitions, the fastest run is the figure least disturbed by other
// work on the machine.
double fastest(const std::vector<double>& runs) {
    // The result of min_element is dereferenced directly, so runs must hold at least one entry.
    return *std::min_element(runs.begin(), runs.end());
}

// One source picture in two encodings, so the JPEG and JPEG-2000 figures describe the same
// content.
struct PicturesC {
    BytesT m_rJpeg;
    BytesT m_rJp2;
};

// A file that cannot be opened yields an empty vector, not an error.
BytesT read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const PicturesC& pictures() {
    // The static initialiser runs once, on the first call; later calls return the same bytes.
    // Benchmarks call this before their timed loop, so the encoding is not measured.
    static const PicturesC made = [] {
        // The random suffix keeps two runs at the same time from sharing a folder.
        const fs::path folder = fs::temp_directory_path() /
                                ("zx-bench-decode-" + std::to_string(std::random_device()()));
        fs::create_directories(folder);
        // A fixed seed gives the same noise, and so the same picture, on every run.
        std::mt19937 random(7);
        std::string ppm = "P6\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                // Ranges from -8 to 8, one draw shared by all three channels of the pixel.
                const int noise = int(random() % 17) - 8;
                // Cells of 96 pixels: (0, 0) has an even sum and adds 40, while (100, 0) gives 1 +
                // 0, odd, and adds nothing.
                const int checker = ((x / 96) + (y / 96)) % 2 == 0 ? 40 : 0;
                const int r = x * 255 / WIDTH + noise;
                const int g = y * 255 / HEIGHT + checker + noise;
                const int b = ((x ^ y) & 0xFF) / 2 + 64 + noise;
                for (int v : {r, g, b}) {
                    // Noise and checker can leave the byte range: red at x = 1919 is 254 + 8 =
                    // 262, which would wrap to 6 without the clamp.
                    ppm.push_back(char(std::clamp(v, 0, 255)));
                }
            }
        }
        const fs::path input = folder / "picture.ppm";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the encoders open it.
        std::ofstream(input, std::ios::binary).write(ppm.data(), std::streamsize(ppm.size()));
        const std::string in = "'" + input.native() + "'";
        const fs::path jpeg = folder / "picture.jpg";
        const fs::path jp2 = folder / "picture.jp2";
        const std::string make_jpeg = "cjpeg -quality 90 -outfile '" + jpeg.string() + "' " + in;
        const std::string make_jp2 =
            "opj_compress -I -r 20 -i " + in + " -o '" + jp2.string() + "' >/dev/null";
        if (std::system(make_jpeg.c_str()) != 0 || std::system(make_jp2.c_str()) != 0) {
            std::fprintf(stderr, "bench_decode: cjpeg or opj_compress failed\n");
            std::exit(1);
        }
        // Both files have to be in memory before the folder is removed.
        PicturesC result{read_file(jpeg), read_file(jp2)};
        fs::remove_all(folder);
        return result;
    }();
    return made;
}

void BM_DecodePictureJpeg(benchmark::State& state) {
    const BytesT& jpeg = pictures().m_rJpeg;
    for (auto _ : state) {
        // Declared inside the loop, so each iteration pays for a new picture and for releasing it.
        zx::DecodedPictureC picture;
        if (!zx::decode_picture(jpeg.data(), jpeg.size(), picture)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(picture.m_pPixels.get());
    }
    state.SetLabel(std::to_string(jpeg.size() / 1024) + " KiB JPEG");
}
BENCHMARK(BM_DecodePictureJpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void turbo_decode(benchmark::State& state, bool fresh_buffer) {
    const BytesT& jpeg = pictures().m_rJpeg;
    tjhandle turbo = tjInitDecompress();
    // Allocated in both modes, since its size also serves the fresh buffers. The vector zero-fills
    // its memory before timing starts, so the reused mode does not pay for first-touch page
    // faults.
    std::vector<uint8_t> reused(size_t(WIDTH) * HEIGHT * 3);
    for (auto _ : state) {
        uint8_t* out = reused.data();
        if (fresh_buffer) {
            // malloc leaves the memory unfilled; a new vector here would add the cost of zeroing
            // six megabytes to each decode.
            out = static_cast<uint8_t*>(std::malloc(reused.size()));
        }
        // The 0 after WIDTH is the pitch and means tightly packed rows, 1920 x 3 = 5760 bytes,
        // which is what the buffer size assumes.
        if (tjDecompress2(turbo, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out, WIDTH,
                          0, HEIGHT, TJPF_RGB, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(turbo));
        }
        benchmark::DoNotOptimize(out);
        if (fresh_buffer) {
            std::free(out);
        }
    }
    tjDestroy(turbo);
}

void BM_TurboJpegFreshBuffer(benchmark::State& state) {
    turbo_decode(state, true);
}
BENCHMARK(BM_TurboJpegFreshBuffer)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

void BM_TurboJpegReusedBuffer(benchmark::State& state) {
    turbo_decode(state, false);
}
BENCHMARK(BM_TurboJpegReusedBuffer)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

void BM_DecodePictureJp2(benchmark::State& state) {
    const BytesT& jp2 = pictures().m_rJp2;
    for (auto _ : state) {
        zx::DecodedPictureC picture;
        if (!zx::decode_picture(jp2.data(), jp2.size(), picture)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(picture.m_pPixels.get());
    }
    state.SetLabel(std::to_string(jp2.size() / 1024) + " KiB JP2");
}
BENCHMARK(BM_DecodePictureJp2)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest)
    ->UseRealTime();

// Read cursor over encoded bytes owned elsewhere; the stream callbacks below receive it as their
// user pointer.
struct SourceC {
    const BytesT* m_pData;
    size_t m_uPosition;
};

void BM_OpenJpegPlain(benchmark::State& state) {
    const BytesT& jp2 = pictures().m_rJp2;
    for (auto _ : state) {
        // A new cursor starts at byte 0 for each iteration, matching the stream and codec, which
        // are also rebuilt each time.
        SourceC source{&jp2, 0};
        opj_stream_t* stream = opj_stream_create(64 * 1024, OPJ_TRUE);
        // No free function is passed, because the cursor lives on the stack and outlasts the
        // stream.
        opj_stream_set_user_data(stream, &source, nullptr);
        // A stream built on callbacks has no length of its own, so OpenJPEG must be told how many
        // bytes there are.
        opj_stream_set_user_data_length(stream, jp2.size());
        opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) {
            SourceC& s = *static_cast<SourceC*>(user);
            const size_t n = std::min<size_t>(count, s.m_pData->size() - s.m_uPosition);
            if (n == 0) {
                // OpenJPEG expects this value, not 0, as the sign that the data has ended.
                return OPJ_SIZE_T(-1);
            }
            std::memcpy(buffer, s.m_pData->data() + s.m_uPosition, n);
            s.m_uPosition += n;
            return OPJ_SIZE_T(n);
        });
        opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) {
            SourceC& s = *static_cast<SourceC*>(user);
            s.m_uPosition += size_t(count);
            return count;
        });
        opj_stream_set_seek_function(stream, [](OPJ_OFF_T position, void* user) {
            static_cast<SourceC*>(user)->m_uPosition = size_t(position);
            return OPJ_TRUE;
        });
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        // Comes after opj_setup_decoder and before the header is read, as OpenJPEG requires. The
        // count is held between 1 and 8, so a machine with 16 processors uses 8 threads.
        opj_codec_set_threads(codec, std::clamp(opj_get_num_cpus(), 1, 8));
        // Stays null if the header cannot be read, which opj_image_destroy below accepts.
        opj_image_t* image = nullptr;
        // The three calls depend on each other in this order, and the first failure skips the
        // rest. Clean-up still runs afterwards.
        if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image) ||
            !opj_end_decompress(codec, stream)) {
            state.SkipWithError("OpenJPEG decode failed");
        }
        benchmark::DoNotOptimize(image);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
}
// Wall-clock time is used because the decoding threads' work would not show in the main thread's
// CPU time.
BENCHMARK(BM_OpenJpegPlain)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest)
    ->UseRealTime();

// The arguments are source width and height, then target width and height. Source and target are
// allocated before the loop, so only the resampling is timed.
void BM_Resample(benchmark::State& state) {
    const int32_t w = int32_t(state.range(0));
    const int32_t h = int32_t(state.range(1));
    const int32_t target_w = int32_t(state.range(2));
    const int32_t target_h = int32_t(state.range(3));
    std::vector<uint8_t> source(size_t(w) * size_t(h) * 3);
    std::mt19937 random(3);
    for (uint8_t& v : source) {
        // Keeps the low eight bits of each draw. The seed is fixed, so every run resamples the
        // same noise.
        v = uint8_t(random());
    }
    std::vector<uint8_t> target(size_t(target_w) * size_t(target_h) * 3);
    for (auto _ : state) {
        // 24 is the bits per pixel, matching the three bytes per pixel in both buffer sizes.
        zx::resample_bilinear(24, source.data(), w, h, target.data(), target_w, target_h);
        benchmark::DoNotOptimize(target.data());
    }
}
// Each case enlarges one axis and shrinks the other: 1920 grows to 2048 while 1080 drops to 1024,
// and 640 drops to 512 while 480 grows to 512.
BENCHMARK(BM_Resample)
    ->Args({1920, 1080, 2048, 1024})
    ->Args({640, 480, 512, 512})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

} // namespace
