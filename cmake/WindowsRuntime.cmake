# The DLLs a Windows build runs with: the third-party libraries cross-built
# by scripts/windows and the compiler's C++ runtime. They are copied beside
# the programs in the build tree, so the programs and tests start as they
# will from the zip; tests in other folders find them through WINEPATH.
set(ZX_WINDOWS_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's runtime library ${dll} was not found")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND ZX_WINDOWS_RUNTIME_DLLS ${path})
endforeach()
if(NOT ZX_WINDOWS_PREFIX OR NOT EXISTS ${ZX_WINDOWS_PREFIX}/bin)
  message(FATAL_ERROR "ZX_WINDOWS_PREFIX must name the folder of the cross-built libraries "
                      "(scripts/windows deps makes it)")
endif()
file(GLOB prefix_dlls ${ZX_WINDOWS_PREFIX}/bin/*.dll)
list(APPEND ZX_WINDOWS_RUNTIME_DLLS ${prefix_dlls})
file(COPY ${ZX_WINDOWS_RUNTIME_DLLS} DESTINATION ${PROJECT_BINARY_DIR})
# Wine reads the search path as Windows paths; Z: is the Unix root.
set(ZX_WINDOWS_DLL_PATH "Z:${PROJECT_BINARY_DIR}")
