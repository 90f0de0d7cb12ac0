# Every build option of the project, in one place.
option(ZX_BUILD_TESTS "Build the GoogleTest suites" ON)
option(ZX_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(ZX_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(ZX_BUILD_PLAYER "Build the player and pack the default production" ON)
# Off by default so that a user's build with another compiler or build type
# never stops on a new warning; scripts/test turns it on.
option(ZX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(ZX_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, or address,undefined")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
add_compile_options(-Wall -Wextra)
if(ZX_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
