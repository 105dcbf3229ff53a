# The project's own builds (scripts/build-all, CI) make warnings errors for
# every target of the project (not for GoogleTest's own). A plain configure
# only shows them: another compiler or level may warn where these do not, and
# a user's build should not stop for that.
option(LBX_WERROR "Treat compiler warnings as errors" OFF)

function(lbx_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
  if(LBX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of the project from a list of sources.
function(lbx_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBRARIES})
  lbx_target_warnings(${name})
endfunction()
