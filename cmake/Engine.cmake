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
