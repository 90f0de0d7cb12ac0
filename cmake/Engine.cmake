# zx_add_room(name [HEADERS_ONLY] [DEPENDS room...] [ALSO_INCLUDES room...]
#             [LIBS lib...]): one room of the engine, an object library whose
# objects the engine library (zx_engine) collects. DEPENDS names the rooms
# below it that it uses; ALSO_INCLUDES a room on its own level whose headers
# it may include. The layering check (cmake/CheckLayering.cmake) fails the
# build when a file includes a room that is neither.
function(zx_add_room name)
  cmake_parse_arguments(ARG "HEADERS_ONLY" "" "DEPENDS;ALSO_INCLUDES;LIBS" ${ARGN})
  if(ARG_HEADERS_ONLY)
    add_library(zx_${name} INTERFACE)
    set(scope INTERFACE)
  else()
    add_library(zx_${name} OBJECT)
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY ZX_ROOM_TARGETS zx_${name})
  endif()
  target_include_directories(zx_${name} ${scope} ${PROJECT_SOURCE_DIR})
  foreach(room ${ARG_DEPENDS})
    target_link_libraries(zx_${name} ${scope} zx_${room})
  endforeach()
  target_link_libraries(zx_${name} ${scope} ${ARG_LIBS})
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  zx_declare_layer(${name} ${dir} ${ARG_DEPENDS} ${ARG_ALSO_INCLUDES})
endfunction()

# zx_declare_layer(name folder room...): a folder whose includes the layering
# check holds to the named rooms (and their own, transitively).
function(zx_declare_layer name dir)
  set_property(GLOBAL APPEND PROPERTY ZX_LAYERS ${name})
  set_property(GLOBAL PROPERTY ZX_LAYER_${name}_DIR ${dir})
  set_property(GLOBAL PROPERTY ZX_LAYER_${name}_USES ${ARGN})
endfunction()

# zx_link_engine(target): link the whole engine into an executable and export
# its symbols, so plug-in libraries loaded at run time find the engine's code.
function(zx_link_engine target)
  if(WIN32)
    target_link_libraries(${target} PRIVATE zx_engine)
    # Beside the engine's DLL, where Windows looks for it first.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    return()
  endif()
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zx_engine>")
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# zx_add_test(name LABEL label SOURCES ... [LIBS ...]): one GoogleTest
# executable, its cases registered with CTest under the label.
function(zx_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zx_link_engine(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main zx_test_support ${ARG_LIBS})
  set(environment "ZX_SOURCE_DIR=${PROJECT_SOURCE_DIR}\\;ZX_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(WIN32)
    # Wine finds the third-party and runtime DLLs through WINEPATH; a first
    # Wine start in a new prefix is slow, so listing the cases may take long.
    string(APPEND environment "\\;WINEPATH=${ZX_WINDOWS_DLL_PATH}")
    set(discovery_timeout DISCOVERY_TIMEOUT 120)
    if(ARG_LABEL STREQUAL "window")
      # Windows on one Wine desktop take the focus from each other, which
      # folds an open list or turns keys away: one at a time.
      set(desktop RESOURCE_LOCK wine_desktop)
    endif()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST ${discovery_timeout}
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${environment}" ${desktop})
endfunction()
