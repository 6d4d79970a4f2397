# Plays a session with the Windows player and compares its --json output with the native player's,
# committed beside the session. The clock times may differ (on Windows the clock is real time),
# nothing else may: every event, its order and every byte of its texts are the same.
#
#   cmake -DPLAYER=corvane-sim.exe -DSESSION=x.session -DEXPECTED=x.expected.jsonl
#         [-DEMULATOR=wine] -DWORK_DIR=... -P compare_session.cmake
cmake_minimum_required(VERSION 3.20)

foreach(required PLAYER SESSION EXPECTED WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "compare_session.cmake needs -D${required}=...")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${PLAYER} --json ${SESSION} OUTPUT_VARIABLE played
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PLAYER} --json ${SESSION} exited with ${status}:\n${errors}")
endif()
file(READ ${EXPECTED} expected)

# Each event starts with its time; a text holding the same characters has its quotes escaped, so
# only the time field matches. The Windows runtime ends lines with CR LF.
function(without_times text output_variable)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "{\"at\":[0-9]+," "{\"at\":_," text "${text}")
  set(${output_variable} "${text}" PARENT_SCOPE)
endfunction()
without_times("${played}" played)
without_times("${expected}" expected)

if(NOT played STREQUAL expected)
  get_filename_component(name ${SESSION} NAME_WE)
  set(played_file ${WORK_DIR}/${name}.windows.jsonl)
  set(expected_file ${WORK_DIR}/${name}.native.jsonl)
  file(WRITE ${played_file} "${played}")
  file(WRITE ${expected_file} "${expected}")
  execute_process(COMMAND diff -u ${expected_file} ${played_file} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${SESSION}: the Windows player differs from the native output "
                      "(times left out):\n${difference}")
endif()
string(REGEX MATCHALL "\n" lines "${played}")
list(LENGTH lines line_count)
message(STATUS "${SESSION}: ${line_count} events, as on the native player")
