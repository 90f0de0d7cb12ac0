# bench_clock: smoothness of the music clock, simulated and through fmod.so
# playing a 10 s MP3 on SDL's silent driver (encoded here at build time).
find_program(ZX_BENCH_SOX sox REQUIRED)
find_program(ZX_BENCH_LAME lame REQUIRED)
set(zx_bench_clock_mp3 ${CMAKE_CURRENT_BINARY_DIR}/tone_10s.mp3)
add_custom_command(OUTPUT ${zx_bench_clock_mp3}
  COMMAND ${ZX_BENCH_SOX} -D -n -r 44100 -c 2 -b 16 ${CMAKE_CURRENT_BINARY_DIR}/tone_10s.wav synth 10 sine 440 vol 0.5
  COMMAND ${ZX_BENCH_LAME} --quiet -b 128 ${CMAKE_CURRENT_BINARY_DIR}/tone_10s.wav ${zx_bench_clock_mp3}
  VERBATIM)
add_custom_target(bench_clock_mp3 DEPENDS ${zx_bench_clock_mp3})

add_executable(bench_clock ${CMAKE_CURRENT_LIST_DIR}/bench_clock.cpp)
target_link_libraries(bench_clock PRIVATE zx_play_clock benchmark::benchmark_main ${CMAKE_DL_LIBS})
add_dependencies(bench_clock zx_sound bench_clock_mp3)
target_compile_definitions(bench_clock PRIVATE
  ZX_FMOD_LIBRARY="$<TARGET_FILE:zx_sound>"
  ZX_BENCH_MP3="${zx_bench_clock_mp3}")
