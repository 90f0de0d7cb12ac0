# Offline rendering and playback of the toolbox (`render`, `play`): a library
# of their own, so that tests drive them without the command line. libpng
# writes the frames; the `ffmpeg` program encodes videos; zx_mp3 is the sound
# library's own decoder, so a video carries the samples the player plays.
# Included by tools/CMakeLists.txt: paths are relative to tools/.
find_package(PNG REQUIRED)
add_library(zx_rendertools STATIC
  render/child_process_posix.cpp
  render/frame_clock.cpp
  render/offline_renderer.cpp
  render/png_sequence.cpp
  render/png_writer.cpp
  render/progress_line.cpp
  render/render_job.cpp
  render/render_options.cpp
  render/soundtrack.cpp
  render/time_text.cpp
  render/video_encoder.cpp
  session/tool_platform_posix.cpp
)
target_include_directories(zx_rendertools PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zx_rendertools PUBLIC zx_doctools zx_mp3 PNG::PNG)
target_link_libraries(zorbanex PRIVATE zx_rendertools)

# `play` loads the sound library from the program's own folder.
add_dependencies(zorbanex zx_sound)
add_custom_command(TARGET zorbanex POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zx_sound> $<TARGET_FILE_DIR:zorbanex>)
