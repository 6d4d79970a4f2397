# corvane-sim installed as the README says (cmake --install BUILD_DIR --prefix PREFIX) and run as a
# user runs it: by its name alone, with the prefix's bin/ and the system's folders on the PATH, in a
# folder that is not the build's, after the prefix has moved, so that nothing it finds may be found
# through a path fixed at install time. It plays the demo as the build tree's program does (the bare
# command's row of sim/tests/cases.txt), and the host library it loads is the prefix's. A Windows tree
# installs everything into bin/, beside the program, and runs it under the emulator by its path there.
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DCHANNEL_URL=... -DDEFAULT_CHANNEL_URL=...
#         [-DEMULATOR=...] [-DWINDOWS=ON] -P install.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
require_arguments(SOURCE_DIR BUILD_DIR WORK_DIR CHANNEL_URL DEFAULT_CHANNEL_URL)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/prefix)
must_run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
set(prefix ${WORK_DIR}/moved)
file(RENAME ${WORK_DIR}/prefix ${prefix})
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})

# The layout the README gives: the program in bin/; the host's library and the plug-in in a folder of
# their own under lib/, or on Windows beside the program, where Windows looks for a program's DLLs.
if(WINDOWS)
  set(program ${prefix}/bin/corvane-sim.exe)
  set(installed ${program} ${prefix}/bin/corvane-simhost.dll ${prefix}/bin/Corvane.sf)
else()
  set(program ${prefix}/bin/corvane-sim)
  set(modules ${prefix}/lib/corvane)
  set(installed ${program} ${modules}/libcorvane_simhost.so ${modules}/Corvane.so)
endif()
foreach(file IN LISTS installed)
  if(NOT EXISTS ${file})
    fail("the install put no ${file}")
  endif()
endforeach()

if(WINDOWS)
  set(run_as ${program})
else()
  set(run_as corvane-sim)
  # The loader's own account of where the host's library comes from, not the program's.
  run(ldd ${program})
  set(found "")
  if(output MATCHES "libcorvane_simhost.so => ([^ \n]+) ")
    file(REAL_PATH "${CMAKE_MATCH_1}" found)
  endif()
  if(NOT found STREQUAL "${modules}/libcorvane_simhost.so")
    fail("the installed program does not take the host's library from ${modules}/:\n${output}${errors}")
  endif()
endif()

# The one runner of corvane-sim's cases, itself run with the PATH the installed program is found on.
# A plug-in named by the environment, or a library path, would find what the install should.
run(IN ${WORK_DIR} ${CMAKE_COMMAND} -E env --unset=CORVANE_PLUGIN --unset=LD_LIBRARY_PATH PATH=${prefix}/bin:/usr/bin:/bin
    ${CMAKE_COMMAND} -DSIM=${run_as} "-DEMULATOR=${EMULATOR}" -DARGS=--json -DWORKDIR=${elsewhere}
    -DEXPECTED=${SOURCE_DIR}/examples/demo.expected.jsonl -DCHANNEL_URL=${CHANNEL_URL}
    -DDEFAULT_CHANNEL_URL=${DEFAULT_CHANNEL_URL} -P ${SOURCE_DIR}/sim/tests/run_sim.cmake)
if(NOT status EQUAL 0)
  fail("the installed corvane-sim, run in ${elsewhere}, does not play the demo:\n${output}${errors}")
endif()

# A plug-in gone from the install is named where the install put it, not beside the program.
if(NOT WINDOWS)
  file(REMOVE ${modules}/Corvane.so)
  run(IN ${elsewhere} ${CMAKE_COMMAND} -E env --unset=CORVANE_PLUGIN PATH=${prefix}/bin:/usr/bin:/bin corvane-sim)
  if(NOT errors STREQUAL "corvane-sim: cannot load the plug-in ${modules}/Corvane.so: cannot open shared object file: No such file or directory\n")
    fail("without its plug-in, the installed program says (${status}):\n${errors}")
  endif()
endif()

finish_checks("corvane-sim installed into ${prefix}")
