// Fixtures for the toolbox tests: see tools_test_support.h.
#include "tools_test_support.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "builtin/image/ximage_attributes.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "classes/class_registry.h"
#include "document/active_span.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/library_names.h"
#include "foundation/memory_chunk_writer.h"
#include "toolkit/json/byte_text.h"
#include "toolkit/json/document_build.h"
#include "toolkit/json/document_dump.h"
#include "toolkit/json/document_format.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/json/raw_chunks.h"
#include "tests/support/test_program.h"

namespace zxtools {

using namespace zx::tools;

// The tests and document_made_in_code() ask this first, so that a build without the JPG class
// skips or leaves out the picture instead of creating it from an id the registry does not know.
bool jpg_registered(ToolSessionC& session)
{
    return session.registry()->find_classdesc(CLASSID_JPG_IMAGE) != nullptr;
}

// Each call opens a new session, so no state of an earlier build can make two results agree.
// Relative paths in the JSON are resolved against scratch(), so a file they name has to be written
// there first.
BytesT build(const std::string& json)
{
    ToolSessionC session;
    BuildOptionsC options;
    options.m_sBaseFolder = zx::path_text(scratch());
    return build_document(session.registry(), json, options);
}

std::string dump(const BytesT& bytes)
{
    // Declared before the session and therefore destroyed after it, so the recorder is there for
    // the session's whole life.
    zx::MessageRecorderC messages;
    ToolSessionC session;
    // This has to come before load, which needs the classes the document names.
    session.stand_in_for_missing(bytes);
    session.load(bytes, "document");
    return write_json(dump_document(session.player(), bytes));
}

namespace {

// The cast is unchecked: T must be the class that the id creates, or a base of it. A null from the
// registry stays null.
template <class T>
T* create(ClassRegistryC* registry, const ClassIdentC& id)
{
    return static_cast<T*>(registry->create_instance(id));
}

// Neither the group nor the index is checked here, and callers cast the result down, so the group,
// the index and the parameter type must match the effect's class.
ParamC* param(EffectC* effect, int32_t group, int32_t index)
{
    return effect->get_param_group(group)->get_param(index);
}

// Keys are given relative to the start but stored as absolute times: a start of 2048 with keys 0
// and 20480 adds keys at 2048 and 22528.
void add_span(ActiveSpanC* span, int32_t start, std::initializer_list<int32_t> keys)
{
    span->set_start(start);
    for (int32_t k : keys)
        span->add_key(start + k);
}

// The stored top level, written here rather than by the toolbox.
void put(ChunkWriterC& w, const BytesT& bytes) { w.write(bytes.data(), uint32_t(bytes.size())); }

} // namespace

// The objects are made first, then the file ids are set, and last the chunks are written in the
// order the dump test expects. The scenes save themselves, while the top level is put together by
// hand, so the toolbox is compared with bytes it did not produce.
BytesT document_made_in_code()
{
    ToolSessionC session;
    ClassRegistryC* registry = session.registry();
    // Declared before the main scene and so destroyed after it: the handles that the scene's file
    // parameters point to outlive the scene.
    ImportListC files;

    FileHandleC* folder = files.add_folder("Scenes", nullptr);
    auto* inner = create<SceneImportC>(registry, CLASSID_SCENE);
    SceneC* nested = inner->get_scene();
    nested->set_name("Inner");
    nested->set_size(320, 240);
    nested->set_layout_color({0.0f, 0.0f, 1.0f, 1.0f});
    auto* nestedLayer = new LayerC(nested);
    add_span(nestedLayer->get_active_span(), 0, {0, 1000});
    auto* nestedEffect = create<XImageEffectC>(registry, CLASSID_XIMAGE_EFFECT);
    nestedEffect->set_name("inside");
    nestedLayer->add_effect(nestedEffect);
    nested->add_layer(nestedLayer);
    FileHandleC* innerHandle = files.add_file(inner, nullptr);
    // 0 is the id that the "Scenes" folder receives in the loop below, being the first entry
    // added.
    innerHandle->set_parent_id(0);
    FileHandleC* pictureHandle = nullptr;
    const bool withJpg = jpg_registered(session);
    if (withJpg)
        pictureHandle = files.add_file(create<ImportableC>(registry, CLASSID_JPG_IMAGE), nullptr);
    // Ids equal list positions: 0 for the folder, 1 for the nested scene, 2 for the picture if
    // there is one. The file chunks below must be written in this same order, or references would
    // name the wrong file.
    for (int32_t i = 0; i < files.get_file_count(); ++i)
        files.get_file(i)->set_id(i);
    (void)folder;

    SceneC scene;
    scene.set_name("Main Scene");
    scene.set_timing(136, 4, 2, 4);
    scene.set_length(118374);
    scene.set_layout_color({0.25f, 0.5f, 0.75f, 1.0f});
    // The markers are added out of time order and then sorted, so "start" at 0 is stored before
    // "drop" at 4096.
    scene.add_marker(4096, "drop");
    scene.add_marker(0, "start");
    scene.sort_markers();

    auto* layer = new LayerC(&scene);
    layer->set_name("New Layer");
    layer->set_flags(0x15);
    add_span(layer->get_active_span(), 0, {0, 49152});

    auto* odava = create<XImageEffectC>(registry, CLASSID_XIMAGE_EFFECT);
    odava->set_name("c");
    odava->set_flags(0x25);
    add_span(odava->get_active_span(), 2048, {0, 20480, 30000, 31000});
    auto* position = static_cast<Vec2ParamC*>(param(odava, XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_POSITION));
    // The flag comes before the values so that each set_value makes a key at its time instead of
    // replacing one fixed value.
    position->add_flags(PF_ANIMATED);
    position->set_value(0, {0.0f, 0.0f});
    position->set_value(100, {10.0f, -20.5f});
    position->set_value(250, {0.1f, 3.0f});
    position->get_track()->set_end_behaviour(OOR_LOOP);
    auto* rotation = static_cast<FloatParamC*>(param(odava, XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_ROTATION));
    rotation->add_flags(PF_ANIMATED);
    rotation->set_value(0, 0.0f);
    rotation->set_value(64, 3.14159f);
    // Key 1 is the second one, at time 64. It exists only because the parameter was already
    // animated when both values were set.
    rotation->get_track()->get_key(1)->set_flags(KF_LINEAR);
    auto* fill = static_cast<ColorParamC*>(param(odava, XIMAGE_GROUP_ATTRIBUTES, XIMAGE_ATTR_FILL_COLOR));
    fill->set_value(0, {1.0f, 0.5f, 0.25f, 0.75f});
    if (pictureHandle)
        static_cast<FileParamC*>(param(odava, XIMAGE_GROUP_ATTRIBUTES, XIMAGE_ATTR_IMAGE_SOURCE))
            ->set_file(0, pictureHandle);
    auto* selection = static_cast<IntParamC*>(param(odava, XIMAGE_GROUP_ATTRIBUTES, XIMAGE_ATTR_SELECTION));
    // The labels are set in descending order and 1 gets none, so the document also covers a list
    // with a gap.
    selection->set_label(2, "third");
    selection->set_label(0, "first");
    selection->set_range(-1, 2);
    selection->set_value(0, 2);
    selection->set_extra(7);
    odava->get_param_group(XIMAGE_GROUP_BORDER)->set_flags(0x41);
    layer->add_effect(odava);

    auto* nest = create<SceneEffectC>(registry, CLASSID_SCENE_EFFECT);
    nest->set_name("nest");
    add_span(nest->get_active_span(), 100, {0, 2000});
    auto* sceneParam = static_cast<FileParamC*>(param(nest, 1, SCENE_EFFECT_PARAM_SCENE));
    // Set before PF_ANIMATED is added, so this is a plain value and not a key; the calls at 10 and
    // 500 make the keys.
    sceneParam->set_file(0, innerHandle);
    sceneParam->add_flags(PF_ANIMATED);
    sceneParam->set_file(10, innerHandle);
    // The offset and scale address a key by its time, so the key at 10 has to be set first.
    sceneParam->set_time_offset(10, 5);
    sceneParam->set_time_scale(10, 2.0f);
    sceneParam->set_file(500, nullptr);
    layer->add_effect(nest);
    scene.add_layer(layer);
    // A layer with no name, span or effects set covers the default values.
    scene.add_layer(new LayerC(&scene));

    MemoryChunkWriterC w;
    w.open();
    w.start_chunk(DOC_CHUNK_COMMENT, DOC_VERSION);
    w.write_text("Made in Tirna Zorbanex");
    w.complete_chunk();
    w.start_chunk(DOC_CHUNK_EDITOR, DOC_VERSION);
    // Chunks nest, and complete_chunk closes the innermost open one, so both inner chunks must be
    // completed before the editor chunk is.
    w.start_chunk(0x6001, 1);
    put(w, {1, 2, 3, 4});
    w.complete_chunk();
    w.start_chunk(0x6002, 1);
    w.complete_chunk();
    w.complete_chunk();
    w.start_chunk(DOC_CHUNK_MUSIC, DOC_VERSION);
    w.write_text("music.mp3");
    w.complete_chunk();
    BytesT head;
    w.start_chunk(DOC_CHUNK_DEVICE, DOC_VERSION);
    put_u32(head, 0);
    put_u32(head, 10000);
    put_text(head, "OpenGL Device Driver");
    put(w, head);
    w.complete_chunk();
    // Folder, nested scene (inside the folder), picture, scene to image.
    w.start_chunk(DOC_CHUNK_FILE, DOC_VERSION);
    // The buffer is shared by all the entries; without clearing it, the device's bytes would stand
    // in front of the folder's.
    head.clear();
    put_u32(head, DOC_FILE_FOLDER);
    put_u32(head, 0xFFFFFFFF);
    put_text(head, "Scenes");
    put(w, head);
    w.complete_chunk();
    w.start_chunk(DOC_CHUNK_FILE, DOC_VERSION);
    head.clear();
    put_u32(head, 0);
    // The second number is the parent: 0 is the index of the "Scenes" folder, and entries outside
    // a folder have 0xFFFFFFFF in its place.
    put_u32(head, 0);
    put_u32(head, 0);
    put_u32(head, 11);
    put_text(head, "Scene");
    put(w, head);
    // The body follows the header within the same chunk, so the header has to be written out
    // before the scene saves itself.
    inner->save(&w);
    w.complete_chunk();
    // The condition must be the one used when the handles were made: the picture's handle has id
    // 2, and without this chunk that number would mean the scene to image entry.
    if (withJpg) {
        w.start_chunk(DOC_CHUNK_FILE, DOC_VERSION);
        head.clear();
        put_u32(head, 0);
        put_u32(head, 0xFFFFFFFF);
        put_u32(head, CLASSID_JPG_IMAGE.get_a());
        put_u32(head, CLASSID_JPG_IMAGE.get_b());
        put_text(head, "JPG Image ");
        put(w, head);
        const BytesT jpeg = small_jpeg();
        BytesT body;
        BytesT payload;
        put_text(payload, "sky.jpg");
        put_chunk(body, JPG_CHUNK_NAME, 1, payload);
        put_chunk(body, JPG_CHUNK_LOADED, 1, {1});
        payload.clear();
        // The picture's size goes in front of its bytes.
        put_u32(payload, uint32_t(jpeg.size()));
        payload.insert(payload.end(), jpeg.begin(), jpeg.end());
        put_chunk(body, JPG_CHUNK_DATA, 1, payload);
        put(w, body);
        w.complete_chunk();
    }
    w.start_chunk(DOC_CHUNK_FILE, DOC_VERSION);
    head.clear();
    put_u32(head, 0);
    put_u32(head, 0xFFFFFFFF);
    put_u32(head, 0);
    put_u32(head, 12);
    put_text(head, "Scene to Image");
    BytesT payload;
    put_text(payload, "rendered");
    // This is the index of the nested scene, which the dump shows as "Inner".
    put_u32(payload, 1);
    put_chunk(head, SCENE_TO_IMAGE_CHUNK, 1, payload);
    put(w, head);
    w.complete_chunk();
    w.start_chunk(DOC_CHUNK_SCENE, DOC_VERSION);
    scene.save(&w);
    w.complete_chunk();
    // The toolbox has no named part for this id, so its version and bytes must come through as a
    // raw chunk.
    w.start_chunk(0x7777, 3);
    put(w, {0xAB, 0xCD});
    w.complete_chunk();
    w.close();
    return w.take_data();
}

BytesT small_jpeg()
{
    constexpr int WIDTH = 16;
    constexpr int HEIGHT = 8;
    std::vector<unsigned char> pixels(WIDTH * HEIGHT * 3);
    // The values wrap at 256, for example 37 * 7 = 259 gives 3. The pattern is fixed, so repeated
    // calls compress the same pixels.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, TurboJPEG allocates the output itself, which is why it is
    // copied and then released with tjFree. The pitch of 0 means rows without padding, here 48
    // bytes each.
    tjCompress2(handle, pixels.data(), WIDTH, 0, HEIGHT, TJPF_RGB, &jpeg, &size, TJSAMP_444, 90, 0);
    BytesT out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

std::string base64(const BytesT& bytes) { return to_base64(bytes.data(), bytes.size()); }

// The folder is made on the first call and shared for the rest of the run. The process id in its
// name keeps test programs that run at the same time apart.
const std::filesystem::path& scratch()
{
    static const std::filesystem::path path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("zx_tools_test_" + std::to_string(zxtest::process_id()));
        std::filesystem::create_directories(p);
        // The handler works out the path again because the static is destroyed before it runs:
        // exit goes in reverse order, and the static's destructor is registered only after this
        // initializer ends. The error code keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("zx_tools_test_" + std::to_string(zxtest::process_id())),
                                        ec);
        });
        return p;
    }();
    return path;
}

void write_file(const std::filesystem::path& path, const BytesT& bytes)
{
    // Binary mode keeps Windows from changing line feed bytes within the data.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

BytesT read_file(const std::filesystem::path& path)
{
    // The stream buffer is read directly, so whitespace bytes are kept. A file that cannot be
    // opened gives an empty result.
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path binary_dir()
{
    // The tests run in the build tree, on the drive the build lies on.
    return std::filesystem::absolute(zx::file_path(ZX_TOOLS_BINARY_DIR)).lexically_normal();
}

std::filesystem::path tool_program()
{
    // The path is made absolute because run_tool() starts the program with scratch() as its
    // folder, where a relative path would lead elsewhere.
    return std::filesystem::absolute(zx::file_path(ZX_TOOLS_PROGRAM_DIR)).lexically_normal() /
           zxtest::program_file("zorbanex");
}

std::filesystem::path effect_library() { return binary_dir() / zx::EFFECT_LIBRARY_FILE; }

std::filesystem::path sound_library() { return tool_program().parent_path() / zx::SOUND_LIBRARY_FILE; }

// An empty program means the built zorbanex. The input is the name of a file in scratch(), not the
// text itself, and when it is empty no input file is set.
RunC run_tool(const std::vector<std::string>& args, const EnvironmentT& environment, const std::string& program,
              const std::string& input)
{
    std::vector<std::string> argv = {program.empty() ? zx::path_text(tool_program()) : program};
    argv.insert(argv.end(), args.begin(), args.end());
    zxtest::ProgramOptionsC options;
    options.m_sFolder = zx::path_text(scratch());
    options.m_rEnvironment = {{"ZORBANEX_MESSAGES", "stderr"}};
    options.m_rEnvironment.insert(options.m_rEnvironment.end(), environment.begin(), environment.end());
    if (!input.empty())
        options.m_sInputPath = zx::path_text(scratch() / zx::file_path(input));
    const zxtest::ProgramResultC result = zxtest::run_program(argv, options, 120.0);
    // Standard output is returned twice: once through plain_lines for comparing text, and last as
    // it came, for tests that need the exact bytes.
    return RunC{result.m_iStatus, zxtest::plain_lines(result.m_sOutput), zxtest::plain_lines(result.m_sError),
                result.m_sOutput};
}

} // namespace zxtools
