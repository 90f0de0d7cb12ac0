# `cpack -G DEB`: two Debian packages from the install components, "zorbanex"
# (runtime: the programs, their libraries, man pages, desktop files, the
# documentation) and "zorbanex-dev" (the plug-in SDK and its guide). The
# runtime's dependencies come from the binaries through dpkg-shlibdeps; the
# packed player is never stripped (see Install.cmake), the other binaries
# lose their debugging symbols.
#
# cpack builds what the packages hold and nothing else (the tests and
# benchmarks are not shipped), saying so, before it installs: the target
# zx_shipped through CPACK_INSTALL_SCRIPTS, and "preinstall" no longer
# builds "all". `cmake --build build --target install` likewise builds
# nothing; scripts/test builds everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(zx_shipped)
add_dependencies(zx_shipped zorbanex zx_zug zx_sound)
set(ZX_SHIPPED_LIST "zorbanex, the zug plug-ins, the sound library")
if(ZX_BUILD_PLAYER)
  add_dependencies(zx_shipped zx_demo)
  string(APPEND ZX_SHIPPED_LIST ", zorbanex-player with its demo and icons")
endif()
configure_file(packaging/cpack_build.cmake.in ${PROJECT_BINARY_DIR}/cpack_build.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${PROJECT_BINARY_DIR}/cpack_build.cmake)

set(CPACK_PACKAGE_NAME zorbanex)
set(CPACK_PACKAGE_VENDOR "The Zorbanex Player team")
set(CPACK_PACKAGE_CONTACT "The Zorbanex Player team <team@zorbanex.invalid>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zorbanex.invalid/player")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision: the packaging is not part of the project's own sources,
# so the changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zorbanex)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION video)
# Each package's first description line is its summary.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Real-time player for Zorbanex demo documents
Plays Zorbanex demo documents (JPEG and JPEG-2000 pictures, an MP3 soundtrack,
fixed-function OpenGL) in a window or full screen, and draws them headless to
pictures or video. Includes the standalone player zorbanex-player with its
demo, the zorbanex toolbox and the zug effect plug-ins.")
# Loaded at run time, so the binaries do not name them: SDL opens libGL for
# its windows, and Mesa's drivers (llvmpipe without a GPU) draw through both
# libGL and EGL. `render` to a video runs the ffmpeg program; the setup
# dialog uses DejaVu Sans when it is there.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "ffmpeg, fonts-dejavu-core")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME zorbanex-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
# Headers and a CMake package: a plug-in needs a compiler, CMake and OpenGL.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libgl-dev, cmake (>= 3.25), g++")
set(CPACK_DEBIAN_DEV_DESCRIPTION "Plug-in SDK of Zorbanex Player (headers and CMake package)
Headers of the plug-in interface (API version 7) and the CMake package
Zorbanex (find_package(Zorbanex), Zorbanex::plugin, zorbanex_add_plugin)
for building effect and importer plug-in libraries.")

# What Debian expects in every package's share/doc/PACKAGE: the copyright
# and a changelog (dated as the man pages are, so that builds repeat).
find_program(ZX_GZIP gzip REQUIRED)
set(ZX_CHANGELOG_DATE "Thu, 01 Jan 2026 00:00:00 +0000")
foreach(entry "runtime|${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}" "dev|${CPACK_DEBIAN_DEV_PACKAGE_NAME}")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 ZX_DEB_PACKAGE)
  set(changelog ${PROJECT_BINARY_DIR}/debian/${ZX_DEB_PACKAGE}/changelog.Debian)
  configure_file(packaging/debian/changelog.Debian.in ${changelog} @ONLY)
  execute_process(COMMAND ${ZX_GZIP} -9 -n -f ${changelog} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${changelog}")
  endif()
  install(FILES packaging/debian/copyright ${changelog}.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZX_DEB_PACKAGE} COMPONENT ${component})
endforeach()

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "Zorbanex Player")
cpack_add_component(dev DISPLAY_NAME "Plug-in SDK" DEPENDS runtime)
