# What a software centre sees of the installed tree: `appstreamcli compose` over it must find the
# metadata, the desktop entry and the icon, with nothing to report. Needs AppStream's compose
# addon (Debian's appstream-compose), which the build does not: without it the test is skipped.
execute_process(COMMAND appstreamcli compose --help RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_QUIET)
if(NOT status EQUAL 0)
  message("appstreamcli compose is not installed")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/install_tree.cmake")
set(result "${DESTDIR}-composed")
file(REMOVE_RECURSE "${result}")
execute_process(
  COMMAND appstreamcli compose --no-color "--result-root=${result}" --origin=tidemoor "${DESTDIR}"
  OUTPUT_VARIABLE output ERROR_VARIABLE output
  RESULT_VARIABLE status)
file(GLOB icons "${result}/usr/share/swcatalog/icons/tidemoor/*/org.example.tidemoor.png")
if(NOT status EQUAL 0 OR output MATCHES "(E|W): " OR NOT icons)
  message(FATAL_ERROR "appstreamcli compose: status ${status}, icons '${icons}'\n${output}")
endif()
