// Fuzz target: arbitrary bytes as the stored file of a picture importable.
// First the picture decoder alone (JPEG or JPEG-2000 by the leading bytes):
// a picture that decodes must hold every byte its sizes announce, one that
// does not must say why. Pictures up to a megapixel then go the whole way a
// document load takes them (decoded again and resampled to power-of-two
// sides, on this thread) and must agree with the decoder; larger ones, up
// to the decoder's limits, would only spend the fuzzer's time in the
// resampler, which its own tests cover.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builtin/image/jpg_image.h"
#include "builtin/image/picture_decoder.h"
#include "foundation/message_sink.h"
#include "foundation/types.h"

namespace {

constexpr int64_t IMPORT_MAX_PIXELS = 1 << 20;

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

// Reads every byte, so that a buffer shorter than announced is caught.
void read_all(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    volatile unsigned sink = sum;
    (void)sink;
}

void check_import(const uint8_t* data, size_t size, const zx::DecodedPictureC& decoded)
{
    JPGImageC image;
    std::string error;
    if (!image.set_file_data("fuzz", data, static_cast<uint32_t>(size), &error))
        fault("the importer refused a picture the decoder took");
    const int32_t width = image.get_data_width();
    const int32_t height = image.get_data_height();
    if (width != pick_power_of_two(decoded.m_i32Width) || height != pick_power_of_two(decoded.m_i32Height) ||
        image.get_data_bpp() != 8 * decoded.m_i32BytesPerPixel ||
        image.get_width() != float(decoded.m_i32Width) || image.get_height() != float(decoded.m_i32Height))
        fault("the importer's sizes disagree with the decoder's");
    const auto* pixels = static_cast<const uint8_t*>(image.get_data());
    if (pixels == nullptr)
        fault("an imported picture has no pixels");
    read_all(pixels, size_t(width) * size_t(height) * size_t(decoded.m_i32BytesPerPixel));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zx::set_message_presenter([](const zx::MessageC&) {});
    JPGImageC::set_background_resampling(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    zx::DecodedPictureC decoded;
    std::string error;
    if (!zx::decode_picture(data, size, decoded, &error)) {
        if (error.empty() || decoded.m_pPixels || decoded.m_i32Width != 0 || decoded.m_i32Height != 0)
            fault("a refused picture kept something or gave no reason");
        return 0;
    }
    const int64_t pixels = int64_t(decoded.m_i32Width) * decoded.m_i32Height;
    if (decoded.m_i32Width <= 0 || decoded.m_i32Height <= 0 || decoded.m_i32Width > zx::PICTURE_MAX_SIDE ||
        decoded.m_i32Height > zx::PICTURE_MAX_SIDE || pixels > zx::PICTURE_MAX_PIXELS ||
        decoded.m_i32BytesPerPixel <= 0 || decoded.m_i32BytesPerPixel > 4 * zx::PICTURE_MAX_COMPONENTS ||
        !decoded.m_pPixels)
        fault("a decoded picture has unusable sizes");
    read_all(decoded.m_pPixels.get(), decoded.byte_count());
    if (pixels <= IMPORT_MAX_PIXELS)
        check_import(data, size, decoded);
    return 0;
}
