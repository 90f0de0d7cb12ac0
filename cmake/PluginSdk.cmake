# The plug-in SDK: the public headers a plug-in library builds against, an
# interface target for them (Zorbanex::plugin) and the helper that makes a
# plug-in library (ZorbanexPlugin.cmake). Inside this build the headers are
# copied into a folder of their own, so that zug, like any outside plug-in,
# sees the SDK and nothing else of the engine; Install.cmake installs the
# same headers and target for find_package(Zorbanex).
find_package(OpenGL REQUIRED)

# Every header a plug-in may include, and every header those include. The
# install test builds the example plug-in against them alone.
set(ZX_SDK_HEADERS
  animation/color_param.h
  animation/file_param.h
  animation/float_param.h
  animation/int_param.h
  animation/param.h
  animation/param_base.h
  animation/vec2_param.h
  classes/class_desc.h
  classes/plugin_api.h
  device/device_base.h
  device/graphics_device_base.h
  device/viewport_base.h
  document/device_set.h
  document/document_ids.h
  document/editable_block.h
  document/effect.h
  document/importable.h
  document/param_group.h
  document/param_list_group.h
  foundation/chunk_reader.h
  foundation/chunk_status.h
  foundation/chunk_writer.h
  foundation/frame_time.h
  foundation/shared_block.h
  foundation/types.h
)
set(ZX_SDK_STAGE ${PROJECT_BINARY_DIR}/sdk/include/zorbanex)
foreach(header ${ZX_SDK_HEADERS})
  configure_file(${PROJECT_SOURCE_DIR}/${header} ${ZX_SDK_STAGE}/${header} COPYONLY)
endforeach()
# Plug-ins written while the device interfaces sat beside the OpenGL driver
# include them from gldevice/; those names lead to device/.
foreach(header device_base.h graphics_device_base.h viewport_base.h)
  file(CONFIGURE OUTPUT ${ZX_SDK_STAGE}/gldevice/${header}
    CONTENT "// Moved: the device interfaces are in device/.\n#pragma once\n#include \"device/${header}\"\n")
endforeach()

add_library(zx_plugin_sdk INTERFACE)
add_library(Zorbanex::plugin ALIAS zx_plugin_sdk)
target_include_directories(zx_plugin_sdk INTERFACE
  $<BUILD_INTERFACE:${ZX_SDK_STAGE}>
  $<INSTALL_INTERFACE:include/zorbanex>)
target_compile_features(zx_plugin_sdk INTERFACE cxx_std_20)
target_link_libraries(zx_plugin_sdk INTERFACE OpenGL::GL)
if(WIN32)
  target_link_libraries(zx_plugin_sdk INTERFACE $<BUILD_INTERFACE:zx_engine>)
endif()
set_target_properties(zx_plugin_sdk PROPERTIES EXPORT_NAME plugin)

include(${CMAKE_CURRENT_LIST_DIR}/ZorbanexPlugin.cmake)
