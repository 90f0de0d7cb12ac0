// "JPG Image ": the importable that keeps a JPEG or JPEG-2000 file inside the
// document and hands it to effects as an OpenGL texture. The stored bytes are
// decoded once per load (zx::decode_picture: sRGB, bottom-up rows) and
// resampled to power-of-two sides (pick_power_of_two, resample_bilinear);
// `get_width`/`get_height` keep the decoded size for the effects' layout.
//
// Stored form, inside the file list's chunk: 0x1000 v1 file name (cut to 255
// characters), 0x2000 v1 one byte "loaded", 0x3000 v1 u32 byte count and the
// file's bytes (only when loaded). Other ids and versions are skipped.
//
// Decisions where the stored documents leave a case open:
// - A byte count in chunk 0x3000 larger than what is left of that chunk ends
//   the load with CHUNK_ERR_READ and a message before anything is allocated.
// - "Loaded" means decoded: the stored flag byte is read but not kept, so a
//   load that ends early (a read error) never leaves a loaded picture
//   without pixels. A successful load decodes whatever the flag says.
// - A field that does not fit its chunk (a name longer than the chunk, an
//   empty flag chunk, a data chunk shorter than its byte count field) is a
//   short read, CHUNK_ERR_READ, never bytes taken from the next chunk.
// - Undecodable data ends the load with CHUNK_ERR_FORMAT and a message naming
//   the file and the decoder's reason; `get_info` then reads
//   "error loading file".
// - Textures are uploaded with an unpack alignment of 1 (and every other
//   unpack setting at its default), since pixel rows are tightly packed:
//   pictures 1 or 2 pixels wide upload as they are. The caller's pixel-store
//   state is restored afterwards.
// - A target side of 1 samples the first source row or column (resample.h).
// - Pixels of another size than 1, 3 or 4 bytes (16-bit JPEG-2000 samples)
//   are resampled byte by byte like the others; their texture gets a name but
//   no image.
//
// Loading speed: when the decoded size is not a power of two, the
// resampling into the (already allocated) texture-sized buffer runs on the
// pixel task pool, so it overlaps the decode of the next picture of the
// document. Everything a caller can observe is settled when `load` returns
// (status, sizes, info text); the pixels themselves are waited for by every
// operation that reads them (`get_data`, `get_texture`, `bind_texture`,
// `initialize`, `restore`, a new load) and by the destructor, which gives up
// a resampling that has not started yet.
//
// Ownership: a live object owns its file bytes, its pixels (both from the C
// allocator) and its texture. An undo copy shares the live object's buffers
// and texture name and frees none of them. Main thread only (texture work
// needs the OpenGL context current).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "builtin/image/image_ids.h"
#include "builtin/image/pixel_task_pool.h"
#include "builtin/image/texture_image.h"

namespace PluginClass {
class ClassDescC;
}

// Longest file name stored; longer names are cut when saved.
constexpr size_t JPG_MAX_STORED_NAME = 255;

class JPGImageC : public TextureImageC {
public:
    JPGImageC() = default;
    explicit JPGImageC(EditableBlockC* liveObject) : TextureImageC(liveObject) {}
    ~JPGImageC() override;                                                 // slot 4

    JPGImageC* create() override;                                          // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    // Does nothing: pictures are not duplicated.
    void copy(EditableBlockC* other) override;                             // slot 6
    // Takes over every field, buffers and texture name shared, not copied.
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    const char* get_file_name() override;                                  // slot 16
    // Editor path: reads the file at `path`. A file that cannot be read, or
    // that does not decode, answers false (no dialog is shown).
    bool import_file(const char* path, void* importContext) override;      // slot 17
    // Reason 2 with the OpenGL device's state at 2 drops the texture.
    void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 21
    ClassIdentC get_class_id() override;                                   // slot 26
    const char* get_class_name() override;                                 // slot 27
    // One buffer shared by all instances, valid until the next call.
    const char* get_info() override;                                       // slot 28
    void evaluate(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override; // slot 29
    int32_t get_duration(FrameTimeC* frameTime) override;                  // slot 30
    float get_start_label(FrameTimeC* frameTime) override;                 // slot 31
    float get_end_label(FrameTimeC* frameTime) override;                   // slot 32
    ClassIdentC get_default_effect() override;                             // slot 33
    float get_width() override;                                            // slot 35
    float get_height() override;                                           // slot 36
    int32_t get_data_width() override;                                     // slot 37
    int32_t get_data_height() override;                                    // slot 38
    int32_t get_data_pitch() override;                                     // slot 39
    int32_t get_data_bpp() override;                                       // slot 40
    void* get_data() override;                                             // slot 41
    // Only with the OpenGL device (class (0, 10000)); flags 0x10 clamp,
    // 0x20 linear filtering.
    void bind_texture(DeviceBaseC* device, uint32_t flags) override;      // slot 42
    uint32_t get_texture(DeviceBaseC* device, bool* created) override;    // slot 43
    void release_texture(DeviceBaseC* device) override;                   // slot 44

    // For tools that build documents: takes a copy of a picture file's bytes
    // and its name, and decodes them as `load` does. On failure the object is
    // in the failed state (bytes kept, no pixels) and `error` gets the reason.
    bool set_file_data(std::string_view name, const uint8_t* data, uint32_t size, std::string* error = nullptr);
    // The file name whole, NUL bytes included (get_file_name stops at the first).
    const std::string& get_file_name_text() const { return m_sFileName; }
    // The stored file bytes (null when none), e.g. for `zorbanex dump`.
    const uint8_t* get_file_data() const { return m_pFileData; }
    uint32_t get_file_data_size() const { return m_ui32FileDataSize; }
    bool is_loaded() const { return m_bLoaded; }
    int32_t get_bytes_per_pixel() const { return m_i32BytesPerPixel; }
    // The texture name, 0 when none exists; creates nothing.
    uint32_t get_texture_name() const { return m_ui32Texture; }

    // Whether resampling may run on the pixel task pool (default true).
    // Benchmarks switch it off to measure the serial load.
    static void set_background_resampling(bool enabled);

private:
    // Decodes m_pFileData into the power-of-two pixel buffer; on failure no
    // pixels are held and `error` says why.
    bool decode(std::string* error);
    void free_file_data();
    void free_pixels();
    // Waits for (or runs) a pending resampling: the pixels are final after.
    void finish_pixels();
    void upload_pixels();

    uint8_t* m_pFileData = nullptr;
    uint32_t m_ui32FileDataSize = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    uint8_t* m_pPixels = nullptr;
    int32_t m_i32BytesPerPixel = 0;
    int32_t m_i32OrigWidth = 0;
    int32_t m_i32OrigHeight = 0;
    std::string m_sFileName;
    uint32_t m_ui32Texture = 0;
    bool m_bLoaded = false;
    // The resampling that fills m_pPixels, while it may still be running.
    zx::PixelTaskT m_pPendingPixels;
};

// Descriptor of "JPG Image " (the name has a trailing blank).
PluginClass::ClassDescC* jpg_image_class_desc();
