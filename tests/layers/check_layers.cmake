cmake_minimum_required(VERSION 3.25)

# Run as a test: configures the probe project around the model and builds every probe, then checks
# that a folder's library compiles an include of each folder it links (directly or through what
# those link) and stops at an include of any other, because that header is not found.
#
# What each folder may see, as the README's layout ranks them; written out here rather than read
# from the build, so that a wrong link in model/CMakeLists.txt fails this test too.
set(SEES
  "core:core"
  "codecs:codecs,core"
  "files:files,codecs,core"
  "editing:editing,core"
  "history:history,editing,core"
  "map:map,files,codecs,editing,core"
  "journal:journal,files,codecs,history,editing,core"
  "waves:waves,map,files,codecs,history,editing,core")

set(folders "")
foreach(row IN LISTS SEES)
  string(REGEX REPLACE ":.*" "" folder "${row}")
  list(APPEND folders ${folder})
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${PROBES_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DTIDEMOOR_SOURCE_DIR=${SOURCE_DIR}" "-DSEES=${SEES}" "-DFOLDERS=${folders}"
  RESULT_VARIABLE configured OUTPUT_VARIABLE configure_out ERROR_VARIABLE configure_out)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "The probe project does not configure:\n${configure_out}")
endif()
# Keep going past the probes that must fail.
if(GENERATOR MATCHES "Ninja")
  set(keep_going -k 0)
else()
  set(keep_going -k)
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" -j 2 -- ${keep_going}
  OUTPUT_VARIABLE build_out ERROR_VARIABLE build_out)

set(faults "")
set(refused 0)
foreach(row IN LISTS SEES)
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 layer)
  list(GET parts 1 seen)
  string(REPLACE "," ";" seen "${seen}")
  if(NOT EXISTS "${WORK_DIR}/probes/libprobe_${layer}.a")
    list(JOIN seen ", " named)
    string(APPEND faults "  ${layer} does not build with an include of each of ${named}\n")
  endif()
  foreach(folder IN LISTS folders)
    if(folder IN_LIST seen)
      continue()
    endif()
    set(name probe_${layer}_${folder})
    # The file must have stopped at its one include, for want of the header.
    string(REGEX MATCH "${name}\\.cpp:1:[0-9]+: fatal error: model/${folder}/[A-Za-z]+\\.h: No such file"
           not_found "${build_out}")
    if(EXISTS "${WORK_DIR}/probes/lib${name}.a")
      string(APPEND faults "  ${layer} can include model/${folder}, which it does not link\n")
    elseif(NOT not_found)
      string(APPEND faults "  ${layer} including model/${folder} failed otherwise than by not finding it\n")
    else()
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
# The compiler looks beside the including file first, where a path that climbs out of its folder
# ("../map/X.h") would get past the include roots; the model's includes never climb.
file(GLOB_RECURSE model_files "${SOURCE_DIR}/model/*.h" "${SOURCE_DIR}/model/*.cpp")
foreach(path IN LISTS model_files)
  file(STRINGS "${path}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
  if(climbing)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${path}")
    string(APPEND faults "  ${name} includes a path out of its folder: ${climbing}\n")
  endif()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "The model's layers are not held as ranked:\n${faults}\nBuild output:\n${build_out}")
endif()
message(STATUS "Every folder built with what it links; ${refused} includes of other folders refused")
