// The "JPG Image " importable and its class descriptor: see jpg_image.h.
#include "builtin/image/jpg_image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "builtin/image/picture_decoder.h"
#include "builtin/image/resample.h"
#include "builtin/image/ximage_effect.h"
#include "classes/class_desc.h"
#include "device/device_base.h"
#include "document/device_set.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/file_path.h"

namespace {

// Keeps an imported picture as the original file bytes, as decoded pixels scaled to the sizes
// pick_power_of_two chooses, and as an OpenGL texture made on first use. load, set_file_data and
// import_file each drop the old bytes and texture, store new bytes and call decode. Depending on
// this switch, which all pictures share, decode scales at once or hands the work to a task pool,
// so finish_pixels has to run before the pixels are read. Only the name, a loaded flag and the
// file bytes are saved; pixels and texture are rebuilt from them.
std::atomic<bool> s_bBackgroundResampling{true};

// The format a picture of this many bytes per pixel uploads with; 0 for
// sizes that get no texture image.
GLenum texture_format(int32_t bytesPerPixel)
{
    // upload_pixels uses the result both as the texture's internal format and as the format of the
    // source data. Three 12-bit components are packed as 2 bytes each, which makes 6 bytes per
    // pixel and so gives 0 here.
    switch (bytesPerPixel) {
    case 1:
        return GL_ALPHA;
    case 3:
        return GL_RGB;
    case 4:
        return GL_RGBA;
    default:
        return 0;
    }
}

const char* format_name(int32_t bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1:
        return "ALPHA";
    case 3:
        return "RGB";
    case 4:
        return "RGBA";
    default:
        return "?";
    }
}

} // namespace

JPGImageC::~JPGImageC()
{
    // An undo copy shares the live object's buffers and texture.
    if (is_undo_copy())
        return;
    if (m_pPendingPixels)
        zx::PixelTaskPoolC::instance().discard(m_pPendingPixels);
    release_texture(nullptr);
    free_pixels();
    free_file_data();
}

JPGImageC* JPGImageC::create() { return new JPGImageC(); }

EditableBlockC* JPGImageC::create_for_undo(EditableBlockC* liveObject) { return new JPGImageC(liveObject); }

// Copying from another picture changes nothing; restore is what carries the state over.
void JPGImageC::copy(EditableBlockC*) {}

void JPGImageC::restore(EditableBlockC* other)
{
    // The cast is unchecked, so the caller has to pass another JPGImageC or null.
    auto* o = static_cast<JPGImageC*>(other);
    if (!o || o == this)
        return;
    // Both jobs are settled before any pointer changes hands. The job handle is not copied, so
    // this object could not wait for work still filling the other's pixels.
    finish_pixels();
    o->finish_pixels();
    // From here on the buffers and the texture name are shared, not cloned, which is why the
    // destructor leaves them alone in an undo copy.
    m_pFileData = o->m_pFileData;
    m_ui32FileDataSize = o->m_ui32FileDataSize;
    m_i32Width = o->m_i32Width;
    m_i32Height = o->m_i32Height;
    m_pPixels = o->m_pPixels;
    m_i32BytesPerPixel = o->m_i32BytesPerPixel;
    m_i32OrigWidth = o->m_i32OrigWidth;
    m_i32OrigHeight = o->m_i32OrigHeight;
    m_sFileName = o->m_sFileName;
    m_ui32Texture = o->m_ui32Texture;
    m_bLoaded = o->m_bLoaded;
}

// ---- stored form ----

int32_t JPGImageC::save(ChunkWriterC* writer)
{
    // With the name written first, load already knows it when a later data chunk has to be
    // reported as faulty.
    writer->start_chunk(JPG_CHUNK_NAME, JPG_CHUNK_VERSION);
    write_stored_text(writer, m_sFileName, JPG_MAX_STORED_NAME);
    writer->complete_chunk();

    writer->start_chunk(JPG_CHUNK_LOADED, JPG_CHUNK_VERSION);
    const uint8_t loaded = m_bLoaded ? 1 : 0;
    int32_t status = writer->write(&loaded, 1);
    writer->complete_chunk();

    // A picture that is not loaded gets no data chunk. Loading such a document ends in decode's
    // "no picture data" error and CHUNK_ERR_FORMAT.
    if (m_bLoaded) {
        writer->start_chunk(JPG_CHUNK_DATA, JPG_CHUNK_VERSION);
        // The byte count precedes the bytes, so a 1000-byte file makes a 1004-byte chunk body;
        // load subtracts the same 4 bytes again.
        status = zx::fields::write_u32(writer, m_ui32FileDataSize);
        if (m_ui32FileDataSize > 0)
            status = writer->write(m_pFileData, m_ui32FileDataSize);
        writer->complete_chunk();
    }
    return status;
}

int32_t JPGImageC::load(ChunkReaderC* reader)
{
    // The old pixels stay until decode frees them. A scaling job still running is not disturbed,
    // because it reads the decoder's buffer and not the file bytes.
    free_file_data();
    m_bLoaded = false;
    release_texture(nullptr);

    int32_t status = CHUNK_OK;
    while ((status = reader->next_chunk()) == CHUNK_OK) {
        int32_t result = CHUNK_OK;
        // Chunks of another version or an unknown id leave the result at CHUNK_OK and are passed
        // over by exit_chunk.
        if (reader->get_chunk_version() == JPG_CHUNK_VERSION) {
            switch (reader->get_chunk_id()) {
            // A field that does not fit its chunk is refused by the reader.
            case JPG_CHUNK_NAME:
                result = reader->read_text(m_sFileName);
                break;
            case JPG_CHUNK_LOADED: {
                // Whether the picture decodes is decided below, not by the flag.
                uint8_t loaded = 0;
                result = reader->read(&loaded, 1);
                break;
            }
            case JPG_CHUNK_DATA: {
                const uint32_t payload = reader->get_chunk_size();
                uint32_t size = 0;
                result = zx::fields::read_u32(reader, &size);
                // Past this check the four count bytes have been read, so the payload is at least
                // 4 and the subtraction below cannot wrap. A payload of 104 leaves 100, and a
                // claimed count of 101 is then refused.
                if (result != CHUNK_OK)
                    break;
                // The count comes from the document: never allocate more than
                // the chunk can hold.
                const uint32_t left = payload - 4;
                if (size > left) {
                    char text[384];
                    std::snprintf(text, sizeof text,
                                  "- Load File: Picture %.255s claims %u bytes, but its chunk holds %u.",
                                  m_sFileName.c_str(), size, left);
                    reader->add_error_message(text);
                    result = CHUNK_ERR_READ;
                    break;
                }
                // A second data chunk replaces the first one's bytes instead of leaking them.
                free_file_data();
                if (size == 0)
                    break;
                m_pFileData = static_cast<uint8_t*>(std::malloc(size));
                if (!m_pFileData) {
                    reader->add_error_message("- Load File: Out of memory for picture data.");
                    result = CHUNK_ERR_READ;
                    break;
                }
                m_ui32FileDataSize = size;
                result = reader->read(m_pFileData, size);
                break;
            }
            default:
                break;
            }
        }
        // The chunk is closed before a field's error is returned, so the reader is not left inside
        // it.
        const int32_t closed = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(closed))
            return closed;
    }
    // Only CHUNK_END is a normal end of the loop; any other status returns before decoding is
    // tried.
    if (status != CHUNK_END)
        return status;

    std::string error;
    if (!decode(&error)) {
        m_bLoaded = false;
        char text[384];
        // The precisions bound the text: 43 fixed characters, up to 255 of the name and up to 80
        // of the error make 378, which fits the buffer with its terminator.
        std::snprintf(text, sizeof text, "- Load File: Picture %.255s cannot be decoded (%.80s).",
                      m_sFileName.c_str(), error.c_str());
        reader->add_error_message(text);
        return CHUNK_ERR_FORMAT;
    }
    m_bLoaded = true;
    // Success is reported as CHUNK_END, the status that ended the loop, and not as CHUNK_OK.
    return status;
}

bool JPGImageC::set_file_data(std::string_view name, const uint8_t* data, uint32_t size, std::string* error)
{
    // The old bytes are freed before the new ones are copied, so data must not point into this
    // picture's own file buffer. The caller keeps ownership of data.
    release_texture(nullptr);
    free_file_data();
    m_bLoaded = false;
    m_sFileName = name;
    if (data && size > 0) {
        m_pFileData = static_cast<uint8_t*>(std::malloc(size));
        if (!m_pFileData) {
            if (error)
                *error = "out of memory";
            return false;
        }
        std::memcpy(m_pFileData, data, size);
        m_ui32FileDataSize = size;
    }
    // With null or empty data nothing was stored above, and decode reports the missing picture.
    if (!decode(error))
        return false;
    m_bLoaded = true;
    return true;
}

bool JPGImageC::import_file(const char* path, void*)
{
    m_sFileName = path ? path : "";
    m_bLoaded = false;
    release_texture(nullptr);
    free_file_data();
    if (!path)
        return false;
    // The name is UTF-8; std::fopen would read it in the ANSI code page on Windows.
    std::ifstream file(zx::file_path(path), std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    bool read = false;
    const std::streamoff size = file.tellg();
    // The file was opened at its end, so tellg gave its size, or -1 on failure, which the first
    // test refuses. The upper limit matches the 32-bit size field. seekg has to rewind before the
    // read, or no bytes would follow.
    if (size > 0 && static_cast<uint64_t>(size) <= UINT32_MAX && file.seekg(0)) {
        m_pFileData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (m_pFileData) {
            m_ui32FileDataSize = static_cast<uint32_t>(size);
            // A short read sets the stream's fail state, so a partly read file counts as a failure
            // and its bytes are dropped below.
            read = static_cast<bool>(
                file.read(reinterpret_cast<char*>(m_pFileData), static_cast<std::streamsize>(m_ui32FileDataSize)));
        }
    }
    if (!read) {
        free_file_data();
        return false;
    }
    if (!decode(nullptr))
        return false;
    m_bLoaded = true;
    return true;
}

// ---- decoding ----

void JPGImageC::set_background_resampling(bool enabled) { s_bBackgroundResampling.store(enabled); }

bool JPGImageC::decode(std::string* error)
{
    // The old pixels and sizes go first, so after a failed decode the picture has no pixels and
    // all its sizes are zero.
    free_pixels();
    if (!m_pFileData || m_ui32FileDataSize == 0) {
        if (error)
            *error = "no picture data";
        return false;
    }
    zx::DecodedPictureC picture;
    if (!zx::decode_picture(m_pFileData, m_ui32FileDataSize, picture, error))
        return false;

    const int32_t width = picture.m_i32Width;
    const int32_t height = picture.m_i32Height;
    const int32_t bytes = picture.m_i32BytesPerPixel;
    const int32_t targetWidth = pick_power_of_two(width);
    const int32_t targetHeight = pick_power_of_two(height);
    if (targetWidth == width && targetHeight == height) {
        // The decoder's buffer is taken over without a copy. It is later released with std::free,
        // as is the scaling source below, so the decoder has to allocate it to match.
        m_pPixels = picture.m_pPixels.release();
    } else {
        const size_t targetSize = size_t(targetWidth) * size_t(targetHeight) * size_t(bytes);
        auto* target = static_cast<uint8_t*>(std::malloc(targetSize));
        if (!target) {
            // The decoder's buffer has not been released from picture yet, so this early return
            // still frees it.
            if (error)
                *error = "out of memory";
            return false;
        }
        uint8_t* source = picture.m_pPixels.release();
        // Captures only local values, not the object, so the job never touches the picture's
        // fields. It owns source and frees it even when the result is no longer wanted and the
        // scaling is skipped.
        auto work = [=](bool wanted) {
            // The decoder's sizes are always ones the resampler takes; zeros
            // would only ever stand in for a refusal.
            if (wanted && !zx::resample_bilinear(bytes * 8, source, width, height, target, targetWidth,
                                                 targetHeight))
                std::memset(target, 0, targetSize);
            std::free(source);
        };
        // The pointer is set before the buffer is necessarily filled; until finish_pixels returns,
        // its contents may be incomplete.
        m_pPixels = target;
        if (s_bBackgroundResampling.load())
            m_pPendingPixels = zx::PixelTaskPoolC::instance().submit(work);
        else
            work(true);
    }
    // The sizes are known without the scaling, so the size getters can answer while a job is still
    // running.
    m_i32Width = targetWidth;
    m_i32Height = targetHeight;
    m_i32BytesPerPixel = bytes;
    m_i32OrigWidth = width;
    m_i32OrigHeight = height;
    return true;
}

void JPGImageC::finish_pixels()
{
    if (m_pPendingPixels)
        zx::PixelTaskPoolC::instance().finish(m_pPendingPixels);
}

void JPGImageC::free_file_data()
{
    std::free(m_pFileData);
    m_pFileData = nullptr;
    m_ui32FileDataSize = 0;
}

void JPGImageC::free_pixels()
{
    // A pending job writes into m_pPixels, so it has to be out of the way before the buffer is
    // freed.
    if (m_pPendingPixels)
        zx::PixelTaskPoolC::instance().discard(m_pPendingPixels);
    std::free(m_pPixels);
    m_pPixels = nullptr;
    m_i32Width = 0;
    m_i32Height = 0;
    m_i32BytesPerPixel = 0;
    m_i32OrigWidth = 0;
    m_i32OrigHeight = 0;
}

// ---- answers ----

const char* JPGImageC::get_file_name() { return m_sFileName.c_str(); }

void JPGImageC::initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC*)
{
    // Playback starts after initialize: settle the pixels here rather than
    // in the middle of the first frame.
    finish_pixels();
    if (reason != NOTIFY_DEVICE_CHANGED || !devices)
        return;
    DeviceBaseC* device = devices->query_interface(CLASSID_OPENGL_DEVICE);
    // The pixels stay in memory, so the next get_texture call creates and fills a new texture from
    // them.
    if (device && device->get_state() == 2)
        release_texture(device);
}

ClassIdentC JPGImageC::get_class_id() { return CLASSID_JPG_IMAGE; }
const char* JPGImageC::get_class_name() { return "JPG Image"; }

const char* JPGImageC::get_info()
{
    // One buffer for every instance; callers copy the text at once.
    static char s_rInfo[256];
    if (!m_bLoaded) {
        std::snprintf(s_rInfo, sizeof s_rInfo, "error loading file");
        return s_rInfo;
    }
    // Widening the first factor makes the whole product 64-bit. A stored picture of 512 x 256 with
    // 3 bytes per pixel takes 393216 bytes and is shown as 384.00KB.
    const int64_t pixelBytes = int64_t(m_i32Width) * m_i32Height * m_i32BytesPerPixel;
    std::snprintf(s_rInfo, sizeof s_rInfo, "%s %dx%dx%d | %.2fKB | %.2fKB | %dx%d", format_name(m_i32BytesPerPixel),
                  m_i32OrigWidth, m_i32OrigHeight, get_data_bpp(), static_cast<double>(m_ui32FileDataSize) / 1024.0,
                  static_cast<double>(pixelBytes) / 1024.0, m_i32Width, m_i32Height);
    return s_rInfo;
}

void JPGImageC::evaluate(int32_t, DeviceSetC*, FrameTimeC*) {}
int32_t JPGImageC::get_duration(FrameTimeC*) { return -1; }
float JPGImageC::get_start_label(FrameTimeC*) { return 0.0f; }
float JPGImageC::get_end_label(FrameTimeC*) { return 0.0f; }
ClassIdentC JPGImageC::get_default_effect() { return CLASSID_XIMAGE_EFFECT; }

// Width and height are those of the file, while the get_data_ methods describe the scaled buffer;
// the two differ whenever decode had to resample.
float JPGImageC::get_width() { return static_cast<float>(m_i32OrigWidth); }
float JPGImageC::get_height() { return static_cast<float>(m_i32OrigHeight); }
int32_t JPGImageC::get_data_width() { return m_i32Width; }
int32_t JPGImageC::get_data_height() { return m_i32Height; }
// The pitch counts pixels, not bytes: a 512-pixel RGB row returns 512 although it occupies 1536
// bytes.
int32_t JPGImageC::get_data_pitch() { return m_i32Width; }
int32_t JPGImageC::get_data_bpp() { return 8 * m_i32BytesPerPixel; }

void* JPGImageC::get_data()
{
    finish_pixels();
    return m_pPixels;
}

// ---- texture ----

void JPGImageC::bind_texture(DeviceBaseC* device, uint32_t flags)
{
    if (!device || device->get_class_id() != CLASSID_OPENGL_DEVICE)
        return;
    // get_texture leaves the texture bound whether it is new or old, so the parameters below apply
    // to it.
    get_texture(device, nullptr);
    const GLint filter = (flags & IMAGE_FLAG_LINEAR) ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = (flags & IMAGE_FLAG_CLAMP) ? GL_CLAMP : GL_REPEAT;
    // This replaces the mipmap filter set when the texture was created; neither GL_LINEAR nor
    // GL_NEAREST samples the smaller levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

uint32_t JPGImageC::get_texture(DeviceBaseC*, bool* created)
{
    // Zero means that no texture exists, as OpenGL never hands out that name. An existing texture
    // is only bound, with no new upload.
    if (m_ui32Texture) {
        glBindTexture(GL_TEXTURE_2D, m_ui32Texture);
        if (created)
            *created = false;
        return m_ui32Texture;
    }
    finish_pixels();
    GLuint name = 0;
    glGenTextures(1, &name);
    m_ui32Texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // Has to be set before the upload, because the smaller levels are generated when the base
    // level is specified.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    upload_pixels();
    if (created)
        *created = true;
    return m_ui32Texture;
}

void JPGImageC::upload_pixels()
{
    const GLenum format = texture_format(m_i32BytesPerPixel);
    // The texture name remains in use without an image, and later get_texture calls return it
    // without trying the upload again.
    if (!format || !m_pPixels || m_i32Width <= 0 || m_i32Height <= 0)
        return;
    // Rows are tightly packed; whatever pixel-store state the caller had set
    // comes back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // A 2-pixel RGB row takes 6 bytes; with OpenGL's default alignment of 4 it would step 8 bytes
    // per row and shift the rows that follow.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), m_i32Width, m_i32Height, 0, format,
                 GL_UNSIGNED_BYTE, m_pPixels);
    glPopClientAttrib();
}

void JPGImageC::release_texture(DeviceBaseC*)
{
    // A picture that was never drawn makes no OpenGL call here, so it can be loaded or destroyed
    // without a context. Otherwise the context that owns the texture has to be current; the device
    // argument is not used.
    if (!m_ui32Texture)
        return;
    const GLuint name = m_ui32Texture;
    glDeleteTextures(1, &name);
    m_ui32Texture = 0;
}

// ---- class descriptor ----

namespace {

class JPGImageDescC : public PluginClass::ClassDescC {
public:
    SharedBlockC* create() override { return new JPGImageC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_IMPORTER; }
    ClassIdentC get_class_id() override { return CLASSID_JPG_IMAGE; }
    FamilyIdentC get_super_class_id() override { return FAMILY_IMAGE; }
    const char* get_name() override { return "JPG Image "; }
    const char* get_description() override { return "Importer for JPG and JPEG-2000 images"; }
    const char* get_author() override { return zx::BUILD_AUTHOR; }
    const char* get_rights_notice() override { return zx::BUILD_RIGHTS; }
    const char* get_web_address() override { return zx::BUILD_WEB; }
    const char* get_help_file() override { return "res://jp2help.html"; }
    // This count, the bound in get_extension and the length of its table have to change together.
    int32_t get_extension_count() override { return 6; }
    const char* get_extension(int32_t index) override
    {
        static const char* const EXTENSIONS[] = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx"};
        return index >= 0 && index < 6 ? EXTENSIONS[index] : nullptr;
    }
    int32_t get_required_device_count() override { return 1; }
    const ClassIdentC* get_required_device(int32_t index) override
    {
        // An index out of range yields the address of the null id, not a null pointer as in
        // get_extension.
        return index == 0 ? &CLASSID_OPENGL_DEVICE : &CLASSID_NULL;
    }
};

} // namespace

PluginClass::ClassDescC* jpg_image_class_desc()
{
    // One descriptor is created on the first call and shared by all callers, who must not delete
    // it.
    static JPGImageDescC s_rDesc;
    return &s_rDesc;
}
