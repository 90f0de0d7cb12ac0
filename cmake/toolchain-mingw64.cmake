# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads).
# ZX_WINDOWS_PREFIX names the folder holding the cross-built third-party
# libraries (scripts/windows makes it); it is searched before nothing else.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${ZX_MINGW_TRIPLE}-strip CACHE FILEPATH "")

if(NOT ZX_WINDOWS_PREFIX AND DEFINED ENV{ZX_WINDOWS_PREFIX})
  set(ZX_WINDOWS_PREFIX $ENV{ZX_WINDOWS_PREFIX})
endif()
# Try-compile projects get the toolchain file again; pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZX_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ZX_MINGW_TRIPLE} ${ZX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows libraries, never the host's.
if(ZX_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${ZX_WINDOWS_PREFIX}/lib/pkgconfig:${ZX_WINDOWS_PREFIX}/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Tests run under Wine.
find_program(ZX_WINE wine)
if(ZX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZX_WINE})
endif()
