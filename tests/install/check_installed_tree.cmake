# Installs BUILD_DIR under DESTDIR with the prefix /usr and checks what the desktop and the shell
# look for there: the icon at every size the hicolor theme is asked for, the scalable one, and the
# completion of both programs under their names (which must then complete as in the source tree).
include("${CMAKE_CURRENT_LIST_DIR}/install_tree.cmake")

set(problems "")
foreach(side 16 22 24 32 48 64 128 256)
  set(icon "${share}/icons/hicolor/${side}x${side}/apps/tidemoor.png")
  if(NOT EXISTS "${icon}")
    list(APPEND problems "no ${icon}")
    continue()
  endif()
  # A PNG's signature, then the IHDR chunk: width and height as big-endian 32-bit numbers.
  file(READ "${icon}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 16 size)
  string(SUBSTRING "${size}" 0 8 width)
  string(SUBSTRING "${size}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL side OR NOT height EQUAL side)
    list(APPEND problems "${icon}: not a ${side} x ${side} PNG (${width} x ${height})")
  endif()
endforeach()

set(svg "${share}/icons/hicolor/scalable/apps/tidemoor.svg")
if(NOT EXISTS "${svg}")
  list(APPEND problems "no ${svg}")
else()
  file(READ "${svg}" text)
  if(NOT text MATCHES "^<svg [^>]*width=\"256\" height=\"256\"" OR
     NOT text MATCHES "href=\"data:image/png;base64,iVBORw0KGgo")
    list(APPEND problems "${svg}: not a 256 x 256 SVG around a PNG")
  endif()
endif()

file(STRINGS "${share}/applications/tidemoor.desktop" icon_line REGEX "^Icon=")
if(NOT icon_line STREQUAL "Icon=tidemoor")
  list(APPEND problems "the desktop entry names the icon as '${icon_line}'")
endif()

set(completions "${share}/bash-completion/completions")
execute_process(
  COMMAND "${BASH}" "${COMPLETION_TEST}" "${completions}/tidemoor-map" "${completions}/tidemoor"
  OUTPUT_VARIABLE completion_output ERROR_VARIABLE completion_output
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  list(APPEND problems "the installed completion: ${completion_output}")
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
