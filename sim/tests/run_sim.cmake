# Runs corvane-sim once and checks what it did.
#   SIM, EMULATOR     the program, and what runs it when it is cross-built
#   ARGS, SESSION     its arguments, the session last; INPUT feeds standard input; WORKDIR where it runs
#   EXPECTED          a file that standard output must equal
#   OUTPUT_MATCHES    or a regular expression standard output must match
#   EXIT              the exit status wanted, 0 when not given; any other leaves standard output empty
#   ERROR             the one line standard error must hold, or ERROR_MATCHES a regular expression;
#                     with neither, standard error must be empty
#   USAGE_FOLLOWS     standard error holds the ERROR line and then the usage, as --help prints it
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
set(_command ${EMULATOR} ${SIM} ${ARGS})
if(DEFINED SESSION)
  list(APPEND _command ${SESSION})
endif()
set(_options)
if(DEFINED INPUT)
  list(APPEND _options INPUT_FILE ${INPUT})
endif()
if(DEFINED WORKDIR)
  list(APPEND _options WORKING_DIRECTORY ${WORKDIR})
endif()
execute_process(COMMAND ${_command} ${_options} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)

set(_failures "")
if(NOT "${_status}" STREQUAL "${EXIT}")
  string(APPEND _failures "exit status ${_status}, wanted ${EXIT}\n")
endif()

if(DEFINED ERROR)
  set(_wanted_err "${ERROR}\n")
  if(USAGE_FOLLOWS)
    execute_process(COMMAND ${EMULATOR} ${SIM} --help OUTPUT_VARIABLE _usage)
    string(APPEND _wanted_err "${_usage}")
  endif()
  if(NOT "${_err}" STREQUAL "${_wanted_err}")
    string(APPEND _failures "standard error is:\n${_err}\nwanted:\n${_wanted_err}\n")
  endif()
elseif(DEFINED ERROR_MATCHES)
  if(NOT "${_err}" MATCHES "${ERROR_MATCHES}")
    string(APPEND _failures "standard error is:\n${_err}\nwanted it to match:\n${ERROR_MATCHES}\n")
  endif()
elseif(NOT "${_err}" STREQUAL "")
  string(APPEND _failures "standard error is not empty:\n${_err}\n")
endif()

if(NOT EXIT EQUAL 0 AND NOT "${_out}" STREQUAL "")
  string(APPEND _failures "standard output is not empty:\n${_out}\n")
endif()
if(DEFINED OUTPUT_MATCHES AND NOT "${_out}" MATCHES "${OUTPUT_MATCHES}")
  string(APPEND _failures "standard output does not match ${OUTPUT_MATCHES}:\n${_out}\n")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} _wanted)
  if(NOT "${_out}" STREQUAL "${_wanted}")
    get_filename_component(_name ${EXPECTED} NAME)
    set(_actual ${CMAKE_CURRENT_BINARY_DIR}/${_name}.actual)
    file(WRITE ${_actual} "${_out}")
    string(APPEND _failures "standard output differs from ${EXPECTED}; it is in ${_actual}\n")
    find_program(_diff diff)
    if(_diff)
      execute_process(COMMAND ${_diff} -u ${EXPECTED} ${_actual} OUTPUT_VARIABLE _difference)
      string(APPEND _failures "${_difference}")
    endif()
  endif()
endif()

if(NOT _failures STREQUAL "")
  # Printed as it is: the error message's own layout would rewrap the lines that are compared.
  string(REPLACE ";" " " _shown "${_command}")
  message(NOTICE "${_shown}\n${_failures}")
  message(FATAL_ERROR "corvane-sim did not do what the test wants")
endif()
