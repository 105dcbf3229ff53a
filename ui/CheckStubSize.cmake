# Fails when the stub file STUB is larger than LIMIT bytes. A package's archive
# must begin within the first 262,144 bytes, behind the stub and its settings
# block, so the stub keeps below its budget with every decoder and dialog in it.
if(NOT EXISTS "${STUB}")
  message(FATAL_ERROR "stub_size: ${STUB} does not exist")
endif()
file(SIZE "${STUB}" size)
message(STATUS "stub_size: ${STUB} is ${size} bytes (budget ${LIMIT})")
if(size GREATER LIMIT)
  message(FATAL_ERROR "stub_size: ${STUB} is ${size} bytes, more than the budget of ${LIMIT}")
endif()
