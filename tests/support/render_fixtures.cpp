// Fixtures of the render tests: see render_fixtures.h.
#include "tests/support/render_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "document/active_span.h"
#include "document/device_set.h"
#include "document/layer.h"
#include "document/scene.h"
#include "foundation/file_path.h"
#include "player/builtin_classes.h"

namespace rendertest {

const ClassIdentC TimeBarEffectC::CLASS_ID{0x7E57, 0x71};

// Encodes the time in the lower quad's colour, low byte in red and next byte in green. For time
// 700, which is 2 * 256 + 188, the colour is (188, 2, 200), the value bar_colour(700) packs for
// comparison. Higher bits are dropped, so times 65536 apart look alike.
void TimeBarEffectC::render(int32_t time, DeviceSetC* devices, FrameTimeC*)
{
    // As a real effect does: the layout mapped to -1 ... 1 by the device's
    // viewport, which also scissors to the layout.
    auto* device = static_cast<GraphicsDeviceBaseC*>(devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE));
    // The viewport comes from the device, so without a device it is not asked for and the effect
    // draws nothing.
    auto* view = device ? static_cast<ViewportBaseC*>(device->get_interface(FAMILY_VIEWPORT)) : nullptr;
    if (!view)
        return;
    view->set_ortho(*view->get_layout(), -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f);
    // State left on by earlier drawing would spoil the exact colours: texturing, blending and
    // lighting change them, and the depth test could reject the quads.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3ub(255, 0, 0);
    glVertex2f(-0.5f, 0.0f);
    glVertex2f(0.5f, 0.0f);
    glVertex2f(0.5f, 1.0f);
    glVertex2f(-0.5f, 1.0f);
    // The current colour holds until the next glColor call, so this one covers the four vertices
    // of the lower quad and the red above covers the first four.
    glColor3ub(static_cast<GLubyte>(time & 0xFF), static_cast<GLubyte>((time >> 8) & 0xFF), BAR_B);
    glVertex2f(-0.5f, -1.0f);
    glVertex2f(0.5f, -1.0f);
    glVertex2f(0.5f, 0.0f);
    glVertex2f(-0.5f, 0.0f);
    glEnd();
}

namespace {

// Describes the effect to a player's class registry. It reports the same class id as the effect
// itself, and create() gives a new effect on each call.
class TimeBarDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new TimeBarEffectC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_EFFECT; }
    ClassIdentC get_class_id() override { return TimeBarEffectC::CLASS_ID; }
    FamilyIdentC get_super_class_id() override { return FAMILY_EFFECT; }
    const char* get_name() override { return "Time Bar"; }
    const char* get_description() override { return "Time Bar"; }
    const char* get_author() override { return "tests"; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // The count above is 0, so no index is valid; the null class id is returned whatever the
    // index.
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

// The descriptor is a function-local static, built on the first call and shared by every caller.
// It must not be deleted; load_player registers this same object with each player it makes.
PluginClass::ClassDescC* time_bar_desc()
{
    static TimeBarDescC s_rDesc;
    return &s_rDesc;
}

// Builds the scene from the inside out, one layer holding one effect, and returns it as the bytes
// load_player takes.
std::vector<uint8_t> time_bar_document(const DocumentSpecC& spec)
{
    SceneC scene;
    scene.set_size(spec.m_i32Width, spec.m_i32Height);
    scene.set_timing(spec.m_i32BeatsPerMin, spec.m_i32TickRateFactor, 2, 4);
    scene.set_length(spec.m_i32Length);
    // Colour channels are fractions here, so 51 becomes 51 / 255 = 0.2. A pixel read back as 51,
    // 102, 153 is therefore untouched layout.
    scene.set_layout_color(ColorC{LAYOUT_R / 255.0f, LAYOUT_G / 255.0f, LAYOUT_B / 255.0f, 1.0f});
    auto* layer = new LayerC();
    layer->get_active_span()->set_start(spec.m_i32LayerStart);
    layer->get_active_span()->add_key(spec.m_i32LayerStart);
    layer->get_active_span()->add_key(spec.m_i32LayerEnd);
    auto* bar = new TimeBarEffectC();
    bar->set_name("bar");
    bar->get_active_span()->set_start(spec.m_i32EffectStart);
    bar->get_active_span()->add_key(spec.m_i32EffectStart);
    // The end lies 2^29 = 536870912 ticks after the start, far beyond the default length of 2048,
    // so the bar does not end within a scene of that size. The sum must fit in int32_t, which
    // limits the start to 1610612735.
    bar->get_active_span()->add_key(spec.m_i32EffectStart + (1 << 29));
    layer->add_effect(bar);
    scene.add_layer(layer);
    ImportListC* noFiles = nullptr;
    return zxtest::write_document(&scene, noFiles, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}},
                                  spec.m_sMusic.c_str());
}

// Registers the classes before loading, as the document names the time bar by its class id. A
// failed load is a non-fatal test failure, so the caller still gets a player.
std::unique_ptr<PlayerC> load_player(const std::vector<uint8_t>& document)
{
    auto player = std::make_unique<PlayerC>();
    zx::register_builtin_classes(*player->get_class_registry());
    player->register_class(time_bar_desc());
    player->init(nullptr, false);
    EXPECT_EQ(player->load_document_memory(document.data(), static_cast<uint32_t>(document.size())), 0);
    return player;
}

// Finds the pixel in tightly packed rows: with a width of 64 and 3 channels, pixel (2, 1) starts
// at byte (64 + 2) * 3 = 198. The coordinates are not checked and must lie inside the picture,
// which needs at least three channels; a fourth is not read.
uint32_t PictureC::rgb(int32_t x, int32_t y) const
{
    const uint8_t* p = &m_rPixels[(static_cast<size_t>(y) * m_i32Width + x) * m_i32Channels];
    // Qualified, since inside the class the plain name finds this member first.
    return rendertest::rgb(p[0], p[1], p[2]);
}

// Any failure is recorded without stopping the test, and the caller gets an empty picture of size
// 0 by 0.
PictureC read_png(const std::string& path)
{
    PictureC picture;
    // Read here, as libpng would open a Windows path in the ANSI code page.
    std::ifstream in(zx::file_path(path), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that did not open gives no bytes, which the check below reports.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image{};
    // libpng wants the structure zeroed and its version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << path << ": " << (bytes.empty() ? "cannot read" : image.message);
        return picture;
    }
    // The format stays the one libpng found in the file, so the channel count varies from picture
    // to picture and rgb() has to multiply by it.
    picture.m_i32Channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
    picture.m_i32Width = static_cast<int32_t>(image.width);
    picture.m_i32Height = static_cast<int32_t>(image.height);
    picture.m_rPixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding, top row first, which is the layout that
    // rgb() and the buffer size rely on.
    if (!png_image_finish_read(&image, nullptr, picture.m_rPixels.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        // Drops the size and any partly decoded pixels, so both failures return the same empty
        // picture.
        picture = PictureC();
    }
    return picture;
}

void make_test_mp3(const std::string& path, double seconds, double silence)
{
    char name[64];
    // %g drops trailing zeros, so 2.0 and 0.5 give "/tone-2-0.5.mp3" and a silence of 0.0 gives
    // "0". The files made at build time must be named in the same way.
    std::snprintf(name, sizeof name, "/tone-%g-%g.mp3", seconds, silence);
    const std::filesystem::path made = zx::file_path(ZX_TEST_MUSIC_FOLDER + std::string(name));
    std::error_code ec;
    std::filesystem::copy_file(made, zx::file_path(path), std::filesystem::copy_options::overwrite_existing, ec);
    // The assertion leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_FALSE(ec) << "no music " << zx::path_text(made) << " (" << ec.message()
                     << "): zx_test_music in tests/CMakeLists.txt makes those the tests use";
}

// The process id keeps parallel test processes apart. Within one process the same name gives the
// same folder, emptied again, so a second call deletes what the first caller put there.
std::string scratch_folder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zx_render_test_" + std::to_string(zxtest::process_id()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return zx::path_text(folder);
}

RunC run(const std::string& folder, const std::vector<std::string>& argv, const EnvironmentT& environment)
{
    zxtest::ProgramOptionsC options;
    options.m_sFolder = folder;
    options.m_rEnvironment = environment;
    // With the streams joined, the result's m_sError stays empty and messages are found in
    // m_sOutput.
    options.m_bJoinError = true;
    RunC r = zxtest::run_program(argv, options, 120.0);
    r.m_sOutput = zxtest::plain_lines(std::move(r.m_sOutput));
    return r;
}

std::string play_failure(const std::string& detail)
{
    // This line is expected on both systems; on Windows the detail thus appears twice, first after
    // "Load Error: " and then here.
    const std::string said = "zorbanex play: " + detail + "\n";
#ifdef _WIN32
    return "Load Error: " + detail + "\n" + said;
#else
    return said;
#endif
}

} // namespace rendertest
