# What every test script run with cmake -P shares: the arguments it needs, running a command, and its
# failures, noted as they are found and reported together at the end.
#
#   include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)   (from tests/; from elsewhere, its path)
#   require_arguments(SOURCE_DIR WORK_DIR)
#   must_run(${CMAKE_COMMAND} --build ${build})              sets `output` and `errors`
#   if(NOT output MATCHES ...) fail("what is wrong") endif()
#   finish_checks("what was checked")                       stops the script if anything failed
include_guard(GLOBAL)

# Stops the script, by its name, when one of the named -D arguments was not given.
function(require_arguments)
  foreach(required IN LISTS ARGN)
    if(NOT DEFINED ${required})
      get_filename_component(script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
      message(FATAL_ERROR "${script} needs -D${required}=...")
    endif()
  endforeach()
endfunction()

# run([IN FOLDER] [MERGED] COMMAND [ARG...]) runs the command, in FOLDER if given, and sets `status`,
# `output` and `errors` (its standard output and error) in the caller's scope, and `command_line`,
# the command as a person reads it. With MERGED the two streams go to `output` together, in the order
# written, as a reader of a build's log sees them.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 run "MERGED" "IN" "")
  set(options OUTPUT_VARIABLE out RESULT_VARIABLE result)
  if(run_MERGED)
    list(APPEND options ERROR_VARIABLE out)
  else()
    list(APPEND options ERROR_VARIABLE err)
  endif()
  if(DEFINED run_IN)
    list(APPEND options WORKING_DIRECTORY ${run_IN})
  endif()
  execute_process(COMMAND ${run_UNPARSED_ARGUMENTS} ${options})
  set(status "${result}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(errors "${err}" PARENT_SCOPE)
  string(ASCII 1 kept)  # an argument's own ";", which the list holds as "\;"
  string(REPLACE "\\;" "${kept}" shown "${run_UNPARSED_ARGUMENTS}")
  string(REPLACE ";" " " shown "${shown}")
  string(REPLACE "${kept}" ";" shown "${shown}")
  set(command_line "${shown}" PARENT_SCOPE)
endfunction()

# must_run(...): run, and the script stops there, naming the command and showing what it wrote, when
# the command fails. A command that must fail is run() and its status judged.
macro(must_run)
  run(${ARGV})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command_line} failed (${status}):\n${output}${errors}")
  endif()
endmacro()

# Notes a failure and goes on, so that one run reports every check that failed. The texts given are
# joined, as message() joins them; they may hold lines of a program's output, which finish_checks
# shows as they are, their control characters escaped.
function(fail)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE ${last})
    string(APPEND text "${ARGV${index}}")  # each by its own name: a text may hold any ";" or "["
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY corvane_test_failures "\n  ${text}")
  _count_up(corvane_test_failed)
endfunction()

# Counts a check made, for the tally finish_checks gives when all pass.
function(note_check)
  _count_up(corvane_test_checks)
endfunction()

# Adds one to the global count `property`, which starts at 0.
function(_count_up property)
  get_property(count GLOBAL PROPERTY ${property})
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY ${property} ${count})
endfunction()

# A pattern of a check, "!" before it for one that nothing may match: sets `wanted` and `pattern`,
# the pattern without its mark, in the caller's scope.
function(read_pattern marked)
  if(marked MATCHES "^!(.*)")
    set(wanted FALSE PARENT_SCOPE)
    set(pattern "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(wanted TRUE PARENT_SCOPE)
    set(pattern "${marked}" PARENT_SCOPE)
  endif()
endfunction()

# Judges the pattern read_pattern read by what matched it, empty when nothing did: fails with MISSING
# when it is wanted and nothing matched, with PRESENT when it is not wanted and something did.
function(judge match missing present)
  if(wanted AND match STREQUAL "")
    fail("${missing}")
  elseif(NOT wanted AND NOT match STREQUAL "")
    fail("${present}")
  endif()
endfunction()

# Sets OUT to whether TEXT begins with HEAD and ends with TAIL, "" for either asking nothing.
function(begins_and_ends text head tail out)
  string(LENGTH "${text}" text_length)
  string(LENGTH "${head}" head_length)
  string(LENGTH "${tail}" tail_length)
  set(text_head "")
  set(text_tail "")
  if(text_length GREATER_EQUAL head_length AND text_length GREATER_EQUAL tail_length)
    string(SUBSTRING "${text}" 0 ${head_length} text_head)
    math(EXPR tail_begin "${text_length} - ${tail_length}")
    string(SUBSTRING "${text}" ${tail_begin} -1 text_tail)
  endif()
  if(text_head STREQUAL head AND text_tail STREQUAL tail)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Stops the script when a check failed: WHAT, then each failure on a line of its own (printed as it is,
# since an error message's own layout would rewrap the lines of output it shows). When all passed
# and checks were counted, says how many.
function(finish_checks what)
  get_property(failures GLOBAL PROPERTY corvane_test_failures)
  get_property(failed GLOBAL PROPERTY corvane_test_failed)
  get_property(count GLOBAL PROPERTY corvane_test_checks)
  if(NOT failed)
    if(count)
      message(STATUS "${what}: ${count} checks passed")
    endif()
    return()
  endif()
  # Bytes that would steer the terminal the report is read at, shown as \xNN.
  set(report "${what}:${failures}")
  foreach(code RANGE 1 31)
    if(NOT code EQUAL 9 AND NOT code EQUAL 10)
      string(ASCII ${code} byte)
      math(EXPR high "${code} / 16")
      math(EXPR low "${code} % 16")
      string(SUBSTRING "0123456789ABCDEF" ${low} 1 low)
      string(REPLACE "${byte}" "\\x${high}${low}" report "${report}")
    endif()
  endforeach()
  string(ASCII 127 delete)
  string(REPLACE "${delete}" "\\x7F" report "${report}")
  message(NOTICE "${report}")
  message(FATAL_ERROR "failed checks: ${failed}, listed above")
endfunction()
