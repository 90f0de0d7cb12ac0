# zorbanex_add_plugin(<target> [OUTPUT_NAME <name>] SOURCES <file>...)
#
# Makes a plug-in library: a loadable module <name>.so (default name: the
# target's) built against Zorbanex::plugin. It exports only the four entry
# points (ZX_PLUGIN_ENTRY_POINTS in classes/plugin_api.h); its calls to its
# own functions bind inside it, never to a program's or another plug-in's
# symbols of the same name; the engine code it calls (base classes,
# parameters) is resolved from the program that loads it, so the library is
# linked without it.
set(_ZX_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/zorbanex_plugin.map)
set(_ZX_PLUGIN_DEF ${CMAKE_CURRENT_LIST_DIR}/zorbanex_plugin.def)

function(zorbanex_add_plugin target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "zorbanex_add_plugin(${target}): no SOURCES given")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zorbanex_add_plugin(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Zorbanex::plugin)
  if(WIN32)
    # The engine's code comes from its DLL, which Zorbanex::plugin links;
    # only the entry points are exported.
    target_sources(${target} PRIVATE ${_ZX_PLUGIN_DEF})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "" SUFFIX ".dll")
    return()
  endif()
  target_link_options(${target} PRIVATE
    "LINKER:-Bsymbolic-functions"
    "LINKER:--version-script=${_ZX_PLUGIN_EXPORTS}")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    PREFIX ""
    SUFFIX ".so"
    LINK_DEPENDS ${_ZX_PLUGIN_EXPORTS})
endfunction()
