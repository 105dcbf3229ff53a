# Warnings are errors for every target of the project (not for GoogleTest's own).
function(lbx_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Werror)
endfunction()

# A static library of the project from a list of sources.
function(lbx_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBRARIES})
  lbx_target_warnings(${name})
endfunction()
