# Fails when a test's name carries an object's bytes (GoogleTest's print of a parameter it has no
# printer for), which change from build to build.
execute_process(COMMAND "${CTEST}" -N --test-dir "${BUILD_DIR}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" named_by_bytes "${listing}")
list(LENGTH named_by_bytes count)
if(count GREATER 0)
  list(GET named_by_bytes 0 first)
  message(FATAL_ERROR "${count} test names carry bytes, the first:\n${first}")
endif()
