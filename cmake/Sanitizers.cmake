# Address and undefined-behaviour sanitizers for the whole build.
if(ZX_SANITIZE)
  add_compile_options(-fsanitize=${ZX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${ZX_SANITIZE})
endif()
