// Loading a document that holds twenty 1920 x 1080 JPEG pictures ("JPG Image "
// importables), from memory through PlayerC::load_document_memory, until
// every picture's pixels are ready (a load decodes each picture and resamples
// it to 2048 x 1024). Compared against decoding the same twenty files with
// libjpeg-turbo alone (tjDecompress2 to RGB, one fresh buffer per picture,
// one after the other). Target: load <= 1.10 x the plain decode.
//
// - BM_TurboJpegDecode: the plain decode of the twenty files (the baseline;
//   its one buffer at a time is recycled by the allocator).
// - BM_TurboJpegDecodeKeepAll: the same, keeping all twenty results until
//   the end as a load must, so that fresh memory is touched every time: the
//   share of a load's cost that is first-touch page faults.
// - BM_LoadDocument: the player's load with the resampling on the pixel task
//   pool (the default), overlapping the next picture's decode.
// - BM_LoadDocumentSerial: the same load with every resampling done in place.
// Both loads report `x_turbo`: their time over the fastest plain decode.
// Times are wall-clock (the pool's worker does part of the work); the CPU
// column of the loads is the whole process's, workers included.
//
// The pictures are made once at start-up with cjpeg from synthetic PPMs
// (gradients, edges and noise, a different seed per picture).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "builtin/image/jpg_image.h"
#include "classes/class_desc.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/scene.h"
#include "foundation/memory_chunk_writer.h"
#include "foundation/message_sink.h"
#include "player/player.h"
#include "tests/support/call_record.h"
#include "tests/support/null_device.h"

namespace {

namespace fs = std::filesystem;
using BytesT = std::vector<uint8_t>;

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int PICTURES = 20;

BytesT read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BytesT make_jpeg(const fs::path& folder, int index)
{
    std::mt19937 random(uint32_t(1000 + index));
    const int cell = 48 + 8 * index;
    std::string ppm = "P6\n" + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n255\n";
    ppm.reserve(ppm.size() + size_t(WIDTH) * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int noise = int(random() % 17) - 8;
            const int checker = ((x / cell) + (y / cell)) % 2 == 0 ? 40 : 0;
            const int r = (x * 255 / WIDTH + index * 11) % 256 + noise;
            const int g = y * 255 / HEIGHT + checker + noise;
            const int b = (((x + index * 37) ^ y) & 0xFF) / 2 + 64 + noise;
            for (int v : {r, g, b})
                ppm.push_back(char(std::clamp(v, 0, 255)));
        }
    }
    const fs::path input = folder / ("picture" + std::to_string(index) + ".ppm");
    const fs::path output = folder / ("picture" + std::to_string(index) + ".jpg");
    std::ofstream(input, std::ios::binary).write(ppm.data(), std::streamsize(ppm.size()));
    const std::string command = "cjpeg -quality 90 -outfile '" + output.string() + "' '" + input.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_image_load: cjpeg failed\n");
        std::exit(1);
    }
    return read_file(output);
}

struct MaterialC {
    std::vector<BytesT> m_rJpegs;
    BytesT m_rDocument;
    double m_f64TurboSeconds = 0.0; // fastest plain decode of all pictures
};

// The document: a device chunk, one file chunk per picture, a scene.
BytesT make_document(const std::vector<BytesT>& jpegs)
{
    MemoryChunkWriterC w;
    w.open();
    w.start_chunk(0x5000, 0x00010001);
    const uint32_t device[2] = {0, 10000};
    w.write(device, 8);
    w.write_text("OpenGL Device Driver");
    w.complete_chunk();
    for (size_t i = 0; i < jpegs.size(); ++i) {
        JPGImageC image;
        const std::string name = "pictures/picture" + std::to_string(i) + ".jpg";
        if (!image.set_file_data(name.c_str(), jpegs[i].data(), uint32_t(jpegs[i].size()))) {
            std::fprintf(stderr, "bench_image_load: picture %zu does not decode\n", i);
            std::exit(1);
        }
        w.start_chunk(0x1000, 0x00010001);
        const uint32_t head[4] = {0, 0xFFFFFFFFu, CLASSID_JPG_IMAGE.get_a(), CLASSID_JPG_IMAGE.get_b()};
        w.write(head, 16);
        w.write_text("JPG Image ");
        image.save(&w);
        w.complete_chunk();
    }
    SceneC scene;
    scene.set_name("Pictures");
    w.start_chunk(0x2000, 0x00010001);
    scene.save(&w);
    w.complete_chunk();
    w.close();
    return w.take_data();
}

double turbo_decode_all(const std::vector<BytesT>& jpegs, tjhandle turbo)
{
    const auto start = std::chrono::steady_clock::now();
    for (const BytesT& jpeg : jpegs) {
        auto* out = static_cast<uint8_t*>(std::malloc(size_t(WIDTH) * HEIGHT * 3));
        if (tjDecompress2(turbo, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out, WIDTH, 0, HEIGHT,
                          TJPF_RGB, 0) != 0) {
            std::fprintf(stderr, "bench_image_load: %s\n", tjGetErrorStr2(turbo));
            std::exit(1);
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const MaterialC& material()
{
    static const MaterialC made = [] {
        MaterialC m;
        const fs::path folder =
            fs::temp_directory_path() / ("zx-bench-image-load-" + std::to_string(std::random_device()()));
        fs::create_directories(folder);
        for (int i = 0; i < PICTURES; ++i)
            m.m_rJpegs.push_back(make_jpeg(folder, i));
        fs::remove_all(folder);
        m.m_rDocument = make_document(m.m_rJpegs);
        tjhandle turbo = tjInitDecompress();
        m.m_f64TurboSeconds = 1e30;
        for (int run = 0; run < 5; ++run)
            m.m_f64TurboSeconds = std::min(m.m_f64TurboSeconds, turbo_decode_all(m.m_rJpegs, turbo));
        tjDestroy(turbo);
        return m;
    }();
    return made;
}

void BM_TurboJpegDecode(benchmark::State& state)
{
    const MaterialC& m = material();
    tjhandle turbo = tjInitDecompress();
    for (auto _ : state)
        benchmark::DoNotOptimize(turbo_decode_all(m.m_rJpegs, turbo));
    tjDestroy(turbo);
    state.SetLabel(std::to_string(PICTURES) + " JPEGs, " + std::to_string(m.m_rDocument.size() / 1024) + " KiB");
}
BENCHMARK(BM_TurboJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurboJpegDecodeKeepAll(benchmark::State& state)
{
    const MaterialC& m = material();
    tjhandle turbo = tjInitDecompress();
    std::vector<uint8_t*> outputs(m.m_rJpegs.size());
    for (auto _ : state) {
        for (size_t i = 0; i < m.m_rJpegs.size(); ++i) {
            outputs[i] = static_cast<uint8_t*>(std::malloc(size_t(WIDTH) * HEIGHT * 3));
            tjDecompress2(turbo, m.m_rJpegs[i].data(), static_cast<unsigned long>(m.m_rJpegs[i].size()), outputs[i],
                          WIDTH, 0, HEIGHT, TJPF_RGB, 0);
            benchmark::DoNotOptimize(outputs[i]);
        }
        for (uint8_t* out : outputs)
            std::free(out);
    }
    tjDestroy(turbo);
}
BENCHMARK(BM_TurboJpegDecodeKeepAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void load_document(benchmark::State& state, bool background)
{
    const MaterialC& m = material();
    zx::MessageRecorderC messages; // a failure would show here, not on stderr
    JPGImageC::set_background_resampling(background);
    PlayerC player;
    zxtest::set_recording(false); // the device's record is not what is measured
    player.register_class(zxtest::null_device_desc());
    player.register_class(jpg_image_class_desc());
    player.init(nullptr, false);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (player.load_document_memory(m.m_rDocument.data(), uint32_t(m.m_rDocument.size())) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        // Every picture's pixels ready, as before the first frame.
        ImportListC* files = player.get_file_list();
        for (int32_t i = 0; i < files->get_file_count(); ++i)
            benchmark::DoNotOptimize(static_cast<JPGImageC*>(files->get_file(i)->get_importable())->get_data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    JPGImageC::set_background_resampling(true);
    if (state.iterations() > 0)
        state.counters["x_turbo"] = seconds / double(state.iterations()) / m.m_f64TurboSeconds;
}

void BM_LoadDocument(benchmark::State& state) { load_document(state, true); }
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LoadDocumentSerial(benchmark::State& state) { load_document(state, false); }
BENCHMARK(BM_LoadDocumentSerial)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
