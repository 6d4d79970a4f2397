# The seam to the loader's own header: a second build of the plug-in, its host and its tests, with
# CORVANE_HOST_INCLUDE_DIR and CORVANE_HOST_HEADER naming a stand-in for the loader's SDK, in two
# folders as a list: its header, and a render SDK's header that the first includes from the second
# folder. The stand-in is a copy of our declarations from plugin/host.h under another name. First the
# render header holds only an #error, and the build must stop on it: the header is really read through
# the settings, and the second folder searched. Then the stand-in holds the copy, and the build must
# succeed without our own declarations (both at once would define every class twice) and the plug-in's
# tests must pass against it.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -DBUILD_TYPE=...
#         [-DCXX_FLAGS=... -DLINKER_FLAGS=...] -P host_seam.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/sub_build.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/our_declarations.cmake)

set(sdk ${WORK_DIR}/loader-sdk/include)
set(render_sdk ${WORK_DIR}/render-sdk/include)
set(standin ${sdk}/standin/loader.h)
set(render_header ${render_sdk}/render_sdk.h)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${sdk}/standin ${render_sdk})
# The list goes in through an initial cache: on a command line forwarded here its ; would split it.
set(settings ${WORK_DIR}/settings.cmake)
file(WRITE ${settings} "set(CORVANE_HOST_INCLUDE_DIR \"${sdk};${render_sdk}\" CACHE STRING \"\")\n")

set(reached "the header named by CORVANE_HOST_HEADER was read, and the second folder searched")
set(include_render "#include <render_sdk.h>\n")
file(WRITE ${standin} "${include_render}")
file(WRITE ${render_header} "#error \"${reached}\"\n")

must_run(MERGED ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${sub_build_settings} -C ${settings}
         -DCORVANE_HOST_HEADER=standin/loader.h)

set(tests core_tests plugin_tests)
run(MERGED ${CMAKE_COMMAND} --build ${build} --target corvane_core)
if(status EQUAL 0 OR NOT output MATCHES "${reached}")
  message(FATAL_ERROR "The build did not read the header named by CORVANE_HOST_HEADER (${standin}):\n${output}")
endif()

# The copy of our declarations.
read_our_declarations(${SOURCE_DIR}/plugin/host.h declarations)
file(WRITE ${render_header} "#pragma once\n")
file(WRITE ${standin} "${include_render}${declarations}")

must_run(MERGED ${CMAKE_COMMAND} --build ${build} --parallel 2 --target ${tests})
foreach(test IN LISTS tests)
  must_run(MERGED ${build}/bin/${test} --gtest_brief=1)
  if(NOT output MATCHES "\\[  PASSED  \\] [1-9][0-9]* tests?\\.")
    message(FATAL_ERROR "${test} ran no test against the copy:\n${output}")
  endif()
  message(STATUS "${test} against ${standin}: passed")
endforeach()
