# Included by the installed-tree checks: installs BUILD_DIR under DESTDIR (emptied first) with the
# prefix /usr, as the package holds it, and sets share to its share folder.
file(REMOVE_RECURSE "${DESTDIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env DESTDIR=${DESTDIR}
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(share "${DESTDIR}/usr/share")
