// Conversions of decoded JPEG-2000 sample planes into 8-bit sRGB, written
// bottom row first. Samples of any precision are first brought to the 0..1
// range of their component (signed components are centred by adding half
// the range). Grey is replicated (sGrey shares sRGB's transfer curve),
// sYCC and e-YCC use the full-range YCbCr matrix of sYCC (e-YCC's extended
// chroma is clamped into sRGB), CMYK uses R = (1 - C)(1 - K) and its likes,
// and an embedded ICC profile goes through Little CMS, perceptual intent.
// Little CMS runs in a context of its own per call, so its error texts reach
// the caller and no global state is touched. Reentrant.
#include "builtin/image/picture_decoder_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <lcms2.h>

namespace zx::picture {
namespace {

// Maps one component's samples onto 8 bits, 16 bits or 0..1.
class SampleScaleC {
public:
    // Precision must be at least 1, since the maximum is used as a divisor. For 8 bits the maximum
    // is 255, and a signed component gets the offset 128.
    explicit SampleScaleC(const PlaneC& plane)
        : m_i64Max((int64_t(1) << plane.m_i32Precision) - 1),
          m_i64Offset(plane.m_bSigned ? int64_t(1) << (plane.m_i32Precision - 1) : 0) {}

    // Signed 8-bit samples -128..127 become 0..255. The sum is made in 64 bits so it cannot
    // overflow, and samples beyond the stated precision are clamped to the range.
    int64_t unsigned_value(int32_t sample) const {
        return std::clamp<int64_t>(int64_t(sample) + m_i64Offset, 0, m_i64Max);
    }
    // Adding half the divisor rounds to nearest instead of down: 10-bit 512 gives (130560 + 511) /
    // 1023 = 128, where plain division would give 127.
    uint8_t to_8(int32_t sample) const {
        return uint8_t((unsigned_value(sample) * 255 + m_i64Max / 2) / m_i64Max);
    }
    uint16_t to_16(int32_t sample) const {
        return uint16_t((unsigned_value(sample) * 65535 + m_i64Max / 2) / m_i64Max);
    }
    float to_unit(int32_t sample) const { return float(unsigned_value(sample)) / float(m_i64Max); }
    // -0.5..0.5 around the middle code (128 for 8 bits), for chroma.
    float to_centred(int32_t sample) const {
        // Subtracting the middle code, not half the maximum, puts neutral chroma exactly on 0, so
        // grey stays grey. For 8 bits the results run from -128/255 to 127/255.
        return float(unsigned_value(sample) - (m_i64Max + 1) / 2) / float(m_i64Max);
    }

private:
    int64_t m_i64Max;
    int64_t m_i64Offset;
};

// Clamping has to come before the cast: a blue of 1.88 would become 480 and wrap to 224 instead of
// staying at 255.
uint8_t unit_to_8(float value) {
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Rows are packed without padding, and each plane must have the full picture width; subsampled
// chroma has to be enlarged beforehand.
const int32_t* source_row(const PlaneSetC& planes, int32_t plane, int32_t row) {
    return planes.m_rPlanes[plane].m_pData + size_t(row) * size_t(planes.m_i32Width);
}

// Little CMS objects of one conversion, released once on every path.
struct LittleCmsC {
    std::string m_sError;
    cmsContext m_pContext = nullptr;
    cmsHPROFILE m_pInput = nullptr;
    cmsHPROFILE m_pOutput = nullptr;
    cmsHTRANSFORM m_pTransform = nullptr;

    LittleCmsC() = default;
    // A copy would release the same handles twice, and the context's user data points at this very
    // object.
    LittleCmsC(const LittleCmsC&) = delete;
    LittleCmsC& operator=(const LittleCmsC&) = delete;
    ~LittleCmsC() {
        // The context goes last because the transform and profiles were created in it. The null
        // tests let a conversion that stopped halfway release just what it had made.
        if (m_pTransform != nullptr) {
            cmsDeleteTransform(m_pTransform);
        }
        if (m_pOutput != nullptr) {
            cmsCloseProfile(m_pOutput);
        }
        if (m_pInput != nullptr) {
            cmsCloseProfile(m_pInput);
        }
        if (m_pContext != nullptr) {
            cmsDeleteContext(m_pContext);
        }
    }
};

void on_lcms_error(cmsContext context, cmsUInt32Number, const char* text) {
    auto* cms = static_cast<LittleCmsC*>(cmsGetContextUserData(context));
    // Keeps the first message; later ones do not overwrite it.
    if (cms != nullptr && cms->m_sError.empty() && text != nullptr) {
        cms->m_sError = text;
    }
}

} // namespace

void grey_to_rgb(const PlaneSetC& planes, uint8_t* rgb) {
    const SampleScaleC scale(planes.m_rPlanes[0]);
    // Source rows run from last to first while `rgb` only moves forward, so the output needs
    // height * width * 3 bytes without row padding.
    for (int32_t row = planes.m_i32Height - 1; row >= 0; --row) {
        const int32_t* grey = source_row(planes, 0, row);
        for (int32_t x = 0; x < planes.m_i32Width; ++x, rgb += 3) {
            const uint8_t v = scale.to_8(grey[x]);
            rgb[0] = v;
            rgb[1] = v;
            rgb[2] = v;
        }
    }
}

void ycc_to_rgb(const PlaneSetC& planes, uint8_t* rgb) {
    // Each component gets its own scale, as luma and chroma may differ in precision and sign.
    const SampleScaleC luma(planes.m_rPlanes[0]);
    const SampleScaleC blue(planes.m_rPlanes[1]);
    const SampleScaleC red(planes.m_rPlanes[2]);
    for (int32_t row = planes.m_i32Height - 1; row >= 0; --row) {
        const int32_t* ys = source_row(planes, 0, row);
        const int32_t* cbs = source_row(planes, 1, row);
        const int32_t* crs = source_row(planes, 2, row);
        for (int32_t x = 0; x < planes.m_i32Width; ++x, rgb += 3) {
            const float y = luma.to_unit(ys[x]);
            const float cb = blue.to_centred(cbs[x]);
            const float cr = red.to_centred(crs[x]);
            // With 8-bit Y 128, Cb 128 and Cr 255, red comes to 1.20 and is clamped to 255, green
            // is 37 and blue 128.
            rgb[0] = unit_to_8(y + 1.402f * cr);
            rgb[1] = unit_to_8(y - 0.344136f * cb - 0.714136f * cr);
            rgb[2] = unit_to_8(y + 1.772f * cb);
        }
    }
}

void cmyk_to_rgb(const PlaneSetC& planes, uint8_t* rgb) {
    const SampleScaleC scale[4] = {
        SampleScaleC(planes.m_rPlanes[0]), SampleScaleC(planes.m_rPlanes[1]),
        SampleScaleC(planes.m_rPlanes[2]), SampleScaleC(planes.m_rPlanes[3])};
    for (int32_t row = planes.m_i32Height - 1; row >= 0; --row) {
        const int32_t* inks[4] = {source_row(planes, 0, row), source_row(planes, 1, row),
                                  source_row(planes, 2, row), source_row(planes, 3, row)};
        for (int32_t x = 0; x < planes.m_i32Width; ++x, rgb += 3) {
            // A sample of 0 means no ink. With K 128, `white` is 127; C 55 then gives (200 * 127 +
            // 127) / 255 = 100.
            const uint32_t white = 255u - scale[3].to_8(inks[3][x]);
            for (int32_t c = 0; c < 3; ++c) {
                rgb[c] = uint8_t(((255u - scale[c].to_8(inks[c][x])) * white + 127) / 255);
            }
        }
    }
}

// Every failure is detected before the first row is written, so on false `rgb` is untouched.
bool icc_to_rgb(const PlaneSetC& planes, const uint8_t* profile, size_t profile_size, uint8_t* rgb,
                std::string* error) {
    LittleCmsC cms;
    cms.m_pContext = cmsCreateContext(nullptr, &cms);
    if (cms.m_pContext == nullptr) {
        return fail(error, "colour conversion failed: no colour context");
    }
    // Installed before the profile is opened, so that errors in parsing it are caught too.
    cmsSetLogErrorHandlerTHR(cms.m_pContext, on_lcms_error);
    // Prefers the text Little CMS reported and uses `what` when there was none.
    auto failed = [&](const char* what) {
        return fail(error, std::string("colour conversion failed: ") +
                               (cms.m_sError.empty() ? what : cms.m_sError.c_str()));
    };
    cms.m_pInput = cmsOpenProfileFromMemTHR(cms.m_pContext, profile, cmsUInt32Number(profile_size));
    if (cms.m_pInput == nullptr) {
        return failed("unreadable ICC profile");
    }
    // Asks for 2-byte integer samples, which is what `to_16` and `row_in` supply.
    const cmsUInt32Number input_format = cmsFormatterForColorspaceOfProfile(cms.m_pInput, 2, FALSE);
    const int32_t channels = int32_t(T_CHANNELS(input_format));
    // Surplus planes are ignored: a three-channel profile with four planes uses the first three.
    // Too few planes must be refused, or the loops below would read past the last one.
    if (input_format == 0 || channels == 0 || channels > planes.m_i32Count) {
        return failed("ICC profile does not fit the picture's components");
    }
    cms.m_pOutput = cmsCreate_sRGBProfileTHR(cms.m_pContext);
    if (cms.m_pOutput == nullptr) {
        return failed("no sRGB profile");
    }
    cms.m_pTransform = cmsCreateTransformTHR(cms.m_pContext, cms.m_pInput, input_format,
                                             cms.m_pOutput, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    if (cms.m_pTransform == nullptr) {
        return failed("no transform from the ICC profile to sRGB");
    }

    const int32_t width = planes.m_i32Width;
    // Holds one row with its channels interleaved, as the transform expects, and is reused for
    // each row.
    std::vector<uint16_t> row_in(size_t(width) * size_t(channels));
    std::vector<SampleScaleC> scales;
    for (int32_t c = 0; c < channels; ++c) {
        scales.emplace_back(planes.m_rPlanes[c]);
    }
    const size_t stride = size_t(width) * 3;
    for (int32_t row = planes.m_i32Height - 1; row >= 0; --row, rgb += stride) {
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t* samples = source_row(planes, c, row);
            // Channel c starts at position c and advances by `channels`: with three channels,
            // pixel 2 of channel 1 lands at index 7.
            uint16_t* in = row_in.data() + c;
            for (int32_t x = 0; x < width; ++x, in += channels) {
                *in = scales[size_t(c)].to_16(samples[x]);
            }
        }
        // The size is counted in pixels, not samples or bytes.
        cmsDoTransform(cms.m_pTransform, row_in.data(), rgb, cmsUInt32Number(width));
    }
    return true;
}

} // namespace zx::picture
