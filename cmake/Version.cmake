# The one place the programs take their version from: project(VERSION) of the
# top CMakeLists.txt, written into a generated header (zorbanex_version.h)
# that `--version` and `--help` of both programs print, and that the package
# and the CMake package of the plug-in SDK share.
configure_file(${CMAKE_CURRENT_LIST_DIR}/zorbanex_version.h.in
  ${PROJECT_BINARY_DIR}/generated/zorbanex_version.h @ONLY)
add_library(zx_version INTERFACE)
target_include_directories(zx_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
