# `cmake --install`: the programs, their libraries, man pages, desktop and
# file-type integration, and the plug-in SDK with its CMake package.
#
# The toolbox finds plug-ins in ../lib/zorbanex/plugins and the sound library
# in ../lib/zorbanex beside its own folder, so these folders are fixed under
# "lib" (not the multiarch CMAKE_INSTALL_LIBDIR) and any prefix works.
# Components: "runtime" (the programs) and "dev" (the SDK).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZX_INSTALL_PRIVATE_DIR lib/zorbanex)
set(ZX_INSTALL_PLUGIN_DIR ${ZX_INSTALL_PRIVATE_DIR}/plugins)
set(ZX_INSTALL_CMAKE_DIR lib/cmake/Zorbanex)
set(ZX_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/zorbanex)

install(TARGETS zorbanex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS zx_zug LIBRARY DESTINATION ${ZX_INSTALL_PLUGIN_DIR} COMPONENT runtime)
install(TARGETS zx_sound LIBRARY DESTINATION ${ZX_INSTALL_PRIVATE_DIR} COMPONENT runtime)

if(ZX_BUILD_PLAYER)
  # The packed player carries its resources after the program: installed as
  # it is, never stripped (strip would drop them).
  install(PROGRAMS ${PROJECT_BINARY_DIR}/zorbanex-player
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

  # Man pages from the installed programs' own --help and --version, with
  # the sections in packaging/man added: written at install time (see
  # InstallManPage.cmake), after the programs they describe are in place.
  find_program(ZX_HELP2MAN help2man REQUIRED)
  find_program(ZX_GZIP gzip REQUIRED)
  foreach(entry "zorbanex|inspect, build, render and play Zorbanex demo documents"
                "zorbanex-player|play the Zorbanex demo it carries")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 summary)
    install(CODE "
      set(ZX_MAN_NAME [==[${name}]==])
      set(ZX_MAN_SUMMARY [==[${summary}]==])
      set(ZX_MAN_SOURCE [==[${PROJECT_SOURCE_DIR}/packaging/man]==])
      set(ZX_MAN_WORK [==[${PROJECT_BINARY_DIR}/man]==])
      set(ZX_HELP2MAN [==[${ZX_HELP2MAN}]==])
      set(ZX_GZIP [==[${ZX_GZIP}]==])
      set(ZX_MAN_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
      set(ZX_MAN_MANDIR [==[${CMAKE_INSTALL_MANDIR}/man1]==])
      include([==[${PROJECT_SOURCE_DIR}/cmake/InstallManPage.cmake]==])"
      COMPONENT runtime)
  endforeach()

  # Desktop integration: documents open with `zorbanex play`; the file type
  # is known by its name (*.dmo) and its signature.
  install(FILES packaging/zorbanex.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  install(FILES packaging/zorbanex-mime.xml RENAME zorbanex.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT runtime)
  foreach(size 256 128 64 32 16)
    set(icon ${PROJECT_BINARY_DIR}/demo/icon/${size}x${size}.png)
    set(theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size})
    install(FILES ${icon} RENAME zorbanex.png DESTINATION ${theme}/apps COMPONENT runtime)
    install(FILES ${icon} RENAME application-x-zorbanex-demo.png DESTINATION ${theme}/mimetypes
      COMPONENT runtime)
  endforeach()
endif()

# Documentation: the README and the JSON form of documents with the
# programs, the plug-in contract with the SDK, all in one folder.
set(ZX_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zorbanex)
install(FILES README.md toolkit/json/document_json.md DESTINATION ${ZX_INSTALL_DOC_DIR} COMPONENT runtime)
install(FILES docs/plugins.md DESTINATION ${ZX_INSTALL_DOC_DIR} COMPONENT dev)

# The plug-in SDK: headers, the interface target, the helper and its exports.
install(DIRECTORY ${ZX_SDK_STAGE}/ DESTINATION ${ZX_INSTALL_INCLUDE_DIR} COMPONENT dev)
install(TARGETS zx_plugin_sdk EXPORT ZorbanexTargets COMPONENT dev)
install(EXPORT ZorbanexTargets NAMESPACE Zorbanex:: DESTINATION ${ZX_INSTALL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/ZorbanexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/sdk/ZorbanexConfig.cmake
  INSTALL_DESTINATION ${ZX_INSTALL_CMAKE_DIR}
  PATH_VARS ZX_INSTALL_PLUGIN_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sdk/ZorbanexConfigVersion.cmake
  COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_BINARY_DIR}/sdk/ZorbanexConfig.cmake
  ${PROJECT_BINARY_DIR}/sdk/ZorbanexConfigVersion.cmake
  cmake/ZorbanexPlugin.cmake
  cmake/zorbanex_plugin.map
  DESTINATION ${ZX_INSTALL_CMAKE_DIR} COMPONENT dev)
