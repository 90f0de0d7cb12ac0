# Every third-party dependency is found here, once, and given one target name
# that the rooms link: zx::sdl2, zx::gl, zx::glu, zx::egl (Linux), zx::imgui
# (Linux), zx::jpeg, zx::turbojpeg, zx::openjp2, zx::lcms2, zx::mpg123, and
# the packages' own ZLIB::ZLIB, PNG::PNG, nlohmann_json::nlohmann_json and
# CLI11::CLI11. On Windows the libraries come from the cross-built prefix the
# toolchain file points at; SDL2 is found through its own CMake package there.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED GLOBAL)
find_package(nlohmann_json 3 REQUIRED GLOBAL)
find_package(CLI11 REQUIRED GLOBAL)

function(zx_dependency name)
  add_library(zx_dep_${name} INTERFACE)
  target_link_libraries(zx_dep_${name} INTERFACE ${ARGN})
  add_library(zx::${name} ALIAS zx_dep_${name})
endfunction()

if(WIN32)
  # SDL's own package, without its SDL2main: the programs have their own
  # main and are console or windowed programs by their own choice.
  find_package(SDL2 REQUIRED CONFIG GLOBAL)
  zx_dependency(sdl2 SDL2::SDL2)
  target_compile_definitions(zx_dep_sdl2 INTERFACE SDL_MAIN_HANDLED)
  find_package(OpenGL REQUIRED)
  zx_dependency(gl OpenGL::GL)
  zx_dependency(glu OpenGL::GLU)
else()
  pkg_check_modules(ZX_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  zx_dependency(sdl2 PkgConfig::ZX_SDL2)
  pkg_check_modules(ZX_IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui)
  zx_dependency(imgui PkgConfig::ZX_IMGUI)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL GLX)
  zx_dependency(gl OpenGL::OpenGL)
  zx_dependency(glu OpenGL::GLU)
  zx_dependency(egl OpenGL::EGL)
endif()

pkg_check_modules(ZX_LIBJPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
zx_dependency(jpeg PkgConfig::ZX_LIBJPEG)
pkg_check_modules(ZX_TURBOJPEG REQUIRED IMPORTED_TARGET GLOBAL libturbojpeg)
zx_dependency(turbojpeg PkgConfig::ZX_TURBOJPEG)
pkg_check_modules(ZX_OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
zx_dependency(openjp2 PkgConfig::ZX_OPENJP2)
pkg_check_modules(ZX_LCMS2 REQUIRED IMPORTED_TARGET GLOBAL lcms2)
zx_dependency(lcms2 PkgConfig::ZX_LCMS2)
pkg_check_modules(ZX_MPG123 REQUIRED IMPORTED_TARGET GLOBAL libmpg123)
zx_dependency(mpg123 PkgConfig::ZX_MPG123)

if(ZX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
