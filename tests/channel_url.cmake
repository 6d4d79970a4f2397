# The channel address setting in a build of its own: configuring with an empty address stops with a
# message that says so; a build with another address greets with it, and the outputs compared whole
# are the committed ones with that address in place of the default (sim/tests/run_sim.cmake).
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -DBUILD_TYPE=...
#         -DDEFAULT_CHANNEL_URL=... [-DCXX_FLAGS=... -DLINKER_FLAGS=...] -P channel_url.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/sub_build.cmake)
require_arguments(DEFAULT_CHANNEL_URL)

set(address example.org/mychannel)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
set(settings ${sub_build_settings} -DBUILD_TESTING=OFF)

run(MERGED ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/empty ${settings} -DCORVANE_CHANNEL_URL=)
if(status EQUAL 0 OR NOT output MATCHES "CORVANE_CHANNEL_URL is empty")
  fail("configuring with an empty address did not say it is empty (${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR}/empty)  # a tree that cannot be built

must_run(MERGED ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${settings} -DCORVANE_CHANNEL_URL=${address})
must_run(MERGED ${CMAKE_COMMAND} --build ${build} --parallel 2 --target corvane-sim)

set(sim ${build}/bin/corvane-sim)
run(${sim} --json)
if(NOT status EQUAL 0 OR NOT output MATCHES "\"text\":\"{FFFFFF}Youtube - {FF66FF}${address}\"}\n"
   OR output MATCHES "${DEFAULT_CHANNEL_URL}")
  fail("the greeting of the build with ${address} does not show it (${status}):\n${output}")
endif()

foreach(check "--json;${SOURCE_DIR}/examples/startup.session;${SOURCE_DIR}/examples/startup.expected.jsonl"
              ";${SOURCE_DIR}/sim/tests/human.session;${SOURCE_DIR}/sim/tests/human.expected.txt")
  list(GET check 0 args)
  list(GET check 1 session)
  list(GET check 2 expected)
  must_run(MERGED ${CMAKE_COMMAND} -DSIM=${sim} -DARGS=${args} -DSESSION=${session} -DEXPECTED=${expected}
           -DCHANNEL_URL=${address} -DDEFAULT_CHANNEL_URL=${DEFAULT_CHANNEL_URL} -P ${SOURCE_DIR}/sim/tests/run_sim.cmake)
  message(STATUS "${session}: its output with ${address} in place of ${DEFAULT_CHANNEL_URL}")
endforeach()
finish_checks("the build with ${address}")
