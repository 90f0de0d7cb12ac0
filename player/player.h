// The player object through which the shell drives the engine: it owns the
// class registry (built-in and plug-in classes), loads one document from a
// file or from memory, holds the music block handed to it, and plays the
// document (`run`, in run_loop.cpp, on the playback core of playback.h).
// Main thread only.
//
// Ownership: the scene, the file list, the device set and the frame time are
// heap objects of the player; the registry lives inside it. Destruction
// releases scene, file list, device set (with its devices) and frame time in
// that order, and the registry last, so every object whose code lives in a
// plug-in library is gone before the library is unloaded. A second load
// replaces scene and file list; devices read earlier stay in the device set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/class_registry.h"
#include "player/device_notify.h"

class ChunkReaderC;
class DeviceSetC;
class FrameTimeC;
class GraphicsDeviceBaseC;
class ImportListC;
class SceneC;

// Load progress, 0 ... 1.
using ProgressCallbackF = void (*)(float progress);
// Drawn into a frame after the layers, before the frame is shown.
using AfterLayersF = std::function<void(GraphicsDeviceBaseC* device)>;

class PlayerC {
public:
    PlayerC();
    PlayerC(const PlayerC&) = delete;
    PlayerC& operator=(const PlayerC&) = delete;
    virtual ~PlayerC();

    // Stores the instance (for device windows) and the full-screen flag,
    // creates the device set and registers the Scene plug-in's classes as
    // internal classes. Always true.
    bool init(void* instance, bool fullScreen);
    void load_plugins(const char* folderName);
    void register_class(PluginClass::ClassDescC* desc);
    // Full-screen size for `run`; 0 means the scene's size.
    void set_resolution(int32_t width, int32_t height);
    // Not copied: the caller keeps the block alive as long as the player.
    // A null block is no block (the document's music name is opened); a
    // block of size 0 is music given as none (the timer drives playback).
    void set_music_data(const void* data, uint32_t size);
    void set_progress_callback(ProgressCallbackF callback);

    // 0 on success; on failure the status, after a "Load Error" message.
    int32_t load_document(const char* fileName);
    int32_t load_document_memory(const void* data, uint32_t size);
    // The top-level chunk loop shared by both loads. A document without a
    // graphics device plays on the built-in OpenGL device (one debug line
    // says so); the load fails only when that class cannot be created. The
    // scene played must have a tempo and tick-rate factor above 0 (nested
    // scenes need not: their own rate is never used).
    int32_t read_document(ChunkReaderC* reader);

    // Plays the loaded document (run_loop.cpp): 0 after a playback that ran,
    // -1 when there is no document or no graphics device could start (the
    // music and the sound library are closed by then). A loop around
    // PlaybackC's step (player/playback.h).
    int32_t run();

    // The pieces of a playback (run_loop.cpp), which PlaybackC puts together
    // for the player, the author's viewer and offline rendering alike.
    // Frame time and device notifier; false without a document.
    bool begin_run();
    // Initialises every graphics device (window of width x height, 0 = the
    // scene's size, or full screen) after giving its viewport the layout;
    // false after the "Error" message.
    bool init_devices(int32_t width, int32_t height, bool fullScreen);
    // initialize(NOTIFY_START) to every effect, then every importable.
    void notify_start();
    GraphicsDeviceBaseC* get_graphics_device();
    // One frame at document time `ticks`: activate, begin, clear to the
    // layout colour, state pushed, the layers, state popped, `afterLayers`
    // (an overlay, say) when given, end, flip.
    void draw_frame(GraphicsDeviceBaseC* device, int32_t ticks, const AfterLayersF& afterLayers = nullptr);
    // Exchanges device sets with another player: a document loaded anew
    // takes over the devices running (windows stay open), and `other` gets
    // the new document's unopened ones, to release with its own document.
    void swap_devices(PlayerC& other);
    // Releases scene, file list, device set and frame time.
    void end_run();
    // Before the first frame (frame_preparation.cpp): every picture's texture
    // made and frames drawn, not shown, at and after each switch time, so
    // that no first use stalls playback.
    void prepare_frames(GraphicsDeviceBaseC* device);
    // The times prepare_frames draws: 0, every layer and effect span key
    // inside the scene, and the middle of each stretch between them (the
    // last one ending at the scene's length), sorted, at most 256.
    std::vector<int32_t> get_preparation_times() const;

    SceneC* get_scene() const { return m_pScene; }
    ImportListC* get_file_list() const { return m_pFileList; }
    DeviceSetC* get_device_set() const { return m_pDeviceSet; }
    FrameTimeC* get_frame_time() const { return m_pFrameTime; }
    ClassRegistryC* get_class_registry() { return &m_rRegistry; }
    DeviceNotifyC* get_device_notify() { return &m_rDeviceNotify; }
    const std::string& get_music_file_name() const { return m_sMusicFileName; }
    const void* get_music_data() const { return m_pMusicData; }
    uint32_t get_music_size() const { return m_ui32MusicSize; }
    bool is_full_screen() const { return m_bFullScreen; }
    void* get_instance() const { return m_pInstance; }
    int32_t get_fullscreen_width() const { return m_i32FullScreenWidth; }
    int32_t get_fullscreen_height() const { return m_i32FullScreenHeight; }

private:
    // Releases scene and file list, if any, and clears the pointers.
    void release_document();
    // A new empty scene and file list.
    void create_document();
    void report_progress(float progress);
    // "Loading file failed." with the reader's error list, as a message box.
    static void show_load_failure(ChunkReaderC* reader);
    // A frame as draw_frame draws it, not shown (no flip).
    void compose_frame(GraphicsDeviceBaseC* device, int32_t ticks, const AfterLayersF& afterLayers);

    // Declared first so that it is destroyed last: it unloads the plug-in
    // libraries whose code the other objects may still need.
    ClassRegistryC m_rRegistry;

    DeviceSetC* m_pDeviceSet = nullptr;
    FrameTimeC* m_pFrameTime = nullptr; // created by run
    ImportListC* m_pFileList = nullptr;
    SceneC* m_pScene = nullptr;
    bool m_bFullScreen = false;
    std::string m_sMusicFileName;
    DeviceNotifyC m_rDeviceNotify;

    const void* m_pMusicData = nullptr;
    uint32_t m_ui32MusicSize = 0;
    int32_t m_i32FullScreenWidth = 0;
    int32_t m_i32FullScreenHeight = 0;
    ProgressCallbackF m_pProgressCallback = nullptr;
    void* m_pInstance = nullptr;
};
