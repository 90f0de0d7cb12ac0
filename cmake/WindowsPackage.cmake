# Shipping for Windows: a zip holding the two programs with every DLL they
# run with, and an installer made with NSIS from the same files. Both come
# from one staged folder; `zx_windows_packages` makes them.
set(ZX_WINDOWS_PACKAGE zorbanex-${PROJECT_VERSION}-win64)
set(ZX_WINDOWS_STAGE ${PROJECT_BINARY_DIR}/stage/${ZX_WINDOWS_PACKAGE})
set(ZX_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${ZX_WINDOWS_PACKAGE}.zip)
set(ZX_WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/${ZX_WINDOWS_PACKAGE}-setup.exe)

if(NOT TARGET zorbanex OR NOT ZX_BUILD_PLAYER)
  return()
endif()
find_program(ZX_MAKENSIS makensis)

# What the uninstaller removes: exactly the files the installer put there.
set(installed zorbanex.exe zorbanex-player.exe zorbanex-engine.dll fmod.dll README.txt plugins\\zug.dll)
foreach(dll ${ZX_WINDOWS_RUNTIME_DLLS})
  get_filename_component(name ${dll} NAME)
  list(APPEND installed ${name})
endforeach()
set(uninstall_list "")
foreach(file ${installed})
  string(APPEND uninstall_list "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/uninstall-files.nsh "${uninstall_list}")

set(stage_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/stage
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZX_WINDOWS_STAGE}/plugins
  COMMAND ${CMAKE_STRIP} -o ${ZX_WINDOWS_STAGE}/zorbanex.exe $<TARGET_FILE:zorbanex>
  # The player carries its resources in its own sections; strip keeps them.
  COMMAND ${CMAKE_STRIP} -o ${ZX_WINDOWS_STAGE}/zorbanex-player.exe ${PROJECT_BINARY_DIR}/zorbanex-player.exe
  COMMAND ${CMAKE_STRIP} -o ${ZX_WINDOWS_STAGE}/zorbanex-engine.dll $<TARGET_FILE:zx_engine>
  COMMAND ${CMAKE_STRIP} -o ${ZX_WINDOWS_STAGE}/fmod.dll $<TARGET_FILE:zx_sound>
  COMMAND ${CMAKE_STRIP} -o ${ZX_WINDOWS_STAGE}/plugins/zug.dll $<TARGET_FILE:zx_zug>
  COMMAND ${CMAKE_COMMAND} -E copy ${ZX_WINDOWS_RUNTIME_DLLS} ${ZX_WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${ZX_WINDOWS_STAGE})
set(package_outputs ${ZX_WINDOWS_ZIP})
set(installer_commands)
if(ZX_MAKENSIS)
  list(APPEND package_outputs ${ZX_WINDOWS_INSTALLER})
  set(installer_commands
    COMMAND ${ZX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${ZX_WINDOWS_STAGE}
            -DOUTFILE=${ZX_WINDOWS_INSTALLER}
            -DUNINSTALL_FILES=${PROJECT_BINARY_DIR}/uninstall-files.nsh ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi)
endif()
add_custom_command(
  OUTPUT ${package_outputs}
  ${stage_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZX_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/stage
          ${CMAKE_COMMAND} -E tar cf ${ZX_WINDOWS_ZIP} --format=zip ${ZX_WINDOWS_PACKAGE}
  ${installer_commands}
  DEPENDS zorbanex zx_demo zx_engine zx_sound zx_zug
          ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  COMMENT "Packing ${ZX_WINDOWS_PACKAGE}.zip and its installer"
  VERBATIM)
add_custom_target(zx_windows_packages DEPENDS ${package_outputs})
