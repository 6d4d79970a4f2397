# Runs corvane-sim once and checks what it did.
#   SIM, EMULATOR     the program, and what runs it when it is cross-built
#   ARGS, SESSION     its arguments, the session last; INPUT feeds standard input; WORKDIR where it runs
#   FEED              commands, split by "|" words, whose output is its standard input (INPUT feeds
#                     the first); a generator may be endless, the program must stop reading by itself
#   TAKE              a reader takes this many bytes of its standard output and closes the pipe
#   OUTPUT_TO         a file its standard output goes to, such as /dev/full
#   ENV, UNSET        NAME=VALUE settings for its environment, and names taken out of it
#   TERMINAL          a command that runs it with its standard output at a pseudo-terminal
#   ADDRESS_SPACE     the most address space it may take, in bytes (prlimit, Linux)
#   PIPE_SIGNAL_IGNORED  it starts with SIGPIPE ignored, as a parent may leave it (sh, not Windows)
#   EXPECTED          a file that standard output must equal
#   CHANNEL_URL       the address the build's greeting shows, in place of DEFAULT_CHANNEL_URL, the one
#                     the committed outputs hold
#   OUTPUT_MATCHES    or a regular expression standard output must match
#   EXIT              the exit status wanted, 0 when not given; any other leaves standard output empty
#                     (but for what TAKE took); SIGPIPE for a program that signal ended
#   ERROR             the one line standard error must hold, or ERROR_MATCHES a regular expression;
#                     with neither, standard error must be empty
#   SEE_HELP          standard error holds the ERROR line and then the line that points at --help
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../tests/test_helpers.cmake)
require_arguments(SIM)

if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
set(_command ${EMULATOR} ${SIM} ${ARGS})
if(DEFINED SESSION)
  list(APPEND _command ${SESSION})
endif()
if(DEFINED ADDRESS_SPACE)
  set(_command prlimit --as=${ADDRESS_SPACE} -- ${_command})
endif()
if(PIPE_SIGNAL_IGNORED)
  # An ignored signal stays ignored across exec.
  set(_command sh -c "trap '' PIPE\nexec \"$@\"" sh ${_command})
endif()
if(DEFINED TERMINAL)
  set(_command ${TERMINAL} ${_command})
endif()
if(DEFINED ENV OR DEFINED UNSET)
  set(_environment ${CMAKE_COMMAND} -E env)
  foreach(_name IN LISTS UNSET)
    list(APPEND _environment --unset=${_name})
  endforeach()
  set(_command ${_environment} ${ENV} ${_command})
endif()

# The pipeline: the feeding commands, the program, the reader; the program's status is the one judged.
set(_pipeline)
set(_program_at 0)
if(DEFINED FEED)
  set(_feeder)
  foreach(_word IN LISTS FEED)
    if(_word STREQUAL "|")
      list(APPEND _pipeline COMMAND ${_feeder})
      set(_feeder)
      math(EXPR _program_at "${_program_at} + 1")
    else()
      list(APPEND _feeder "${_word}")
    endif()
  endforeach()
  list(APPEND _pipeline COMMAND ${_feeder})
  math(EXPR _program_at "${_program_at} + 1")
endif()
list(APPEND _pipeline COMMAND ${_command})
if(DEFINED TAKE)
  list(APPEND _pipeline COMMAND head -c ${TAKE})
endif()

set(_options)
if(DEFINED INPUT)
  list(APPEND _options INPUT_FILE ${INPUT})
endif()
if(DEFINED OUTPUT_TO)
  list(APPEND _options OUTPUT_FILE ${OUTPUT_TO})
endif()
if(DEFINED WORKDIR)
  list(APPEND _options WORKING_DIRECTORY ${WORKDIR})
endif()
execute_process(${_pipeline} ${_options} RESULTS_VARIABLE _statuses OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
list(GET _statuses ${_program_at} _status)

if(NOT "${_status}" STREQUAL "${EXIT}")
  fail("exit status ${_status}, wanted ${EXIT}")
endif()

if(DEFINED ERROR)
  set(_wanted_err "${ERROR}\n")
  if(SEE_HELP)
    string(APPEND _wanted_err "Try \"corvane-sim --help\" for the usage.\n")
  endif()
  if(NOT "${_err}" STREQUAL "${_wanted_err}")
    fail("standard error is:\n${_err}\nwanted:\n${_wanted_err}")
  endif()
elseif(DEFINED ERROR_MATCHES)
  if(NOT "${_err}" MATCHES "${ERROR_MATCHES}")
    fail("standard error is:\n${_err}\nwanted it to match:\n${ERROR_MATCHES}")
  endif()
elseif(NOT "${_err}" STREQUAL "")
  fail("standard error is not empty:\n${_err}")
endif()

if(NOT EXIT EQUAL 0 AND NOT DEFINED TAKE AND NOT "${_out}" STREQUAL "")
  fail("standard output is not empty:\n${_out}")
endif()
if(DEFINED OUTPUT_MATCHES AND NOT "${_out}" MATCHES "${OUTPUT_MATCHES}")
  fail("standard output does not match ${OUTPUT_MATCHES}:\n${_out}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} _wanted)
  set(_wanted_file ${EXPECTED})
  get_filename_component(_name ${EXPECTED} NAME)
  if(DEFINED CHANNEL_URL AND NOT CHANNEL_URL STREQUAL DEFAULT_CHANNEL_URL)
    string(REPLACE "${DEFAULT_CHANNEL_URL}" "${CHANNEL_URL}" _wanted "${_wanted}")
    set(_wanted_file ${CMAKE_CURRENT_BINARY_DIR}/${_name}.wanted)
  endif()
  if(NOT "${_out}" STREQUAL "${_wanted}")
    if(NOT _wanted_file STREQUAL EXPECTED)
      file(WRITE ${_wanted_file} "${_wanted}")
    endif()
    set(_actual ${CMAKE_CURRENT_BINARY_DIR}/${_name}.actual)
    file(WRITE ${_actual} "${_out}")
    set(_difference "")
    find_program(_diff diff)
    if(_diff)
      run(${_diff} -u ${_wanted_file} ${_actual})
      set(_difference "${output}")
    endif()
    fail("standard output differs from ${_wanted_file}; it is in ${_actual}\n${_difference}")
  endif()
endif()

string(REPLACE ";" " " _shown "${_pipeline}")
finish_checks("corvane-sim did not do what the test wants, run as ${_shown}")
