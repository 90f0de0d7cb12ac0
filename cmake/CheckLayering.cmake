# The layering check: every file of a declared layer (zx_add_room,
# zx_declare_layer) may include its own folder and the layers it uses,
# transitively; an include that runs up or sideways fails the build. The
# table is written at configure time; cmake/check_layering.cmake reads it.
get_property(zx_layers GLOBAL PROPERTY ZX_LAYERS)

function(zx_layer_closure name out)
  set(seen)
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(uses GLOBAL PROPERTY ZX_LAYER_${current}_USES)
    list(APPEND todo ${uses})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(zx_layer_table "")
set(zx_layer_dirs)
foreach(layer ${zx_layers})
  get_property(dir GLOBAL PROPERTY ZX_LAYER_${layer}_DIR)
  list(APPEND zx_layer_dirs ${dir})
endforeach()
foreach(layer ${zx_layers})
  get_property(dir GLOBAL PROPERTY ZX_LAYER_${layer}_DIR)
  zx_layer_closure(${layer} closure)
  set(allowed)
  foreach(used ${closure})
    get_property(used_dir GLOBAL PROPERTY ZX_LAYER_${used}_DIR)
    list(APPEND allowed ${used_dir})
  endforeach()
  string(REPLACE ";" "," allowed "${allowed}")
  string(APPEND zx_layer_table "${dir}=${allowed}\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/layering.txt "${zx_layer_table}")

add_custom_target(zx_layering ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTABLE=${PROJECT_BINARY_DIR}/layering.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake
  COMMENT "Checking that every room includes only the rooms below it"
  VERBATIM)
