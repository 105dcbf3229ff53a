# Fails when the Windows program FILE imports a library other than kernel32
# and the C run-time: the programs load every other system library themselves,
# from the system folder, at their entry (platform/win32/entry/). A call to a
# function that the entry's lists lack brings its library's import back.
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "imports: ${OBJDUMP} -p ${FILE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
string(REPLACE "DLL Name: " "" names "${names}")
set(unexpected "")
foreach(name ${names})
  string(TOLOWER "${name}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt)\\.dll$")
    list(APPEND unexpected "${name}")
  endif()
endforeach()
message(STATUS "imports of ${FILE}: ${names}")
if(unexpected)
  message(FATAL_ERROR "imports: ${FILE} imports ${unexpected}; add the functions it calls there to "
                      "platform/win32/entry/SystemLibraries.cpp")
endif()
