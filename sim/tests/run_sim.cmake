# The one runner of corvane-sim's cases: runs a command once, corvane-sim or one that runs it, and
# checks what it did. The case is a row of a table, named by
#   TABLE, CASE       the table (sim/tests/cases.txt) and the row's name, as written there
#   RUN_IN            the folder the case runs in, which the row's paths are relative to
#   SETTINGS          a file of the build's settings, read first: SIM, EMULATOR, CHANNEL_URL, ... and
#                     the values of the substitutions, sub_NAME for %{NAME}
# or given field by field, as -D variables of the names below; the table's head says how a row
# writes them. The fields:
#   SIM, EMULATOR     the program, and what runs it when it is cross-built
#   PROGRAM           a row's program in place of SIM, alone or as %{sim}: a copy of it, or a program
#                     that runs it
#   COMMAND           the command run, %{sim} standing for the program; the program alone when not given
#   ARGS, SESSION     words after the command, the session last; WORKDIR where it runs
#   INPUT             a file on its standard input
#   FEED              commands, split by "|" words, whose output is its standard input (INPUT feeds
#                     the first); a generator may be endless, the program must stop reading by itself
#   TAKE              a reader takes this many bytes of its standard output and closes the pipe
#   OUTPUT_TO         a file its standard output goes to, such as /dev/full
#   ENV, UNSET        NAME=VALUE settings for its environment, and names taken out of it
#   ADDRESS_SPACE     the most address space the program may take, in bytes (prlimit, Linux)
#   PIPE_SIGNAL_IGNORED  the program starts with SIGPIPE ignored, as a parent may leave it (sh)
#   EXPECTED          a file that standard output must equal
#   CHANNEL_URL       the address the build's greeting shows, in place of DEFAULT_CHANNEL_URL, the one
#                     the committed outputs hold
#   OUTPUT_MATCHES    or a regular expression standard output must match
#   EXIT              the exit status wanted, 0 when not given; any other leaves standard output empty
#                     (but for what TAKE took), unless EXPECTED or OUTPUT_MATCHES says what it holds
#                     (live play's answers to the lines before reading stopped); SIGPIPE for a program
#                     that signal ended
#   ERROR             the lines standard error must hold, or ERROR_MATCHES a regular expression; with
#                     neither, standard error must be empty
#   SEE_HELP          standard error holds the ERROR lines and then the line that points at --help
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../tests/test_helpers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/case_table.cmake)

if(DEFINED CASE)
  require_arguments(TABLE RUN_IN SETTINGS)
  include(${SETTINGS})
  read_case_table(${TABLE})
  find_case("${CASE}" _case)
  foreach(_key IN LISTS case_${_case}_keys)
    set(${_key} "${case_${_case}_${_key}}")
  endforeach()
  if(NOT DEFINED WORKDIR)
    set(WORKDIR ${RUN_IN})
  endif()
  if(DEFINED PROGRAM)
    case_value_text("${PROGRAM}" SIM)
  endif()
endif()
require_arguments(SIM)

# The fields as bytes; the word lists stay as written until each word is handed to the command.
foreach(_field INPUT TAKE OUTPUT_TO WORKDIR ADDRESS_SPACE EXIT EXPECTED ERROR ERROR_MATCHES
               OUTPUT_MATCHES)
  if(DEFINED ${_field})
    case_value_text("${${_field}}" ${_field})
  endif()
endforeach()
foreach(_path INPUT EXPECTED)
  if(DEFINED ${_path} AND DEFINED RUN_IN)
    get_filename_component(${_path} "${${_path}}" ABSOLUTE BASE_DIR ${RUN_IN})
  endif()
endforeach()
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()

# The command, a list of words as written (so no word's ";" or "[" breaks it): the program with what
# starts it, in the command, then the arguments.
set(_program ${EMULATOR} ${SIM})
if(DEFINED ADDRESS_SPACE)
  set(_program prlimit --as=${ADDRESS_SPACE} -- ${_program})
endif()
if(PIPE_SIGNAL_IGNORED)
  # An ignored signal stays ignored across exec.
  set(_program sh -c "trap '' PIPE\nexec \"$@\"" sh ${_program})
endif()
if(DEFINED COMMAND)
  set(_command "")
  foreach(_word IN LISTS COMMAND)
    if(_word STREQUAL "%{sim}")
      list(APPEND _command ${_program})
    else()
      list(APPEND _command "${_word}")
    endif()
  endforeach()
else()
  set(_command ${_program})
endif()
list(APPEND _command ${ARGS})
if(DEFINED SESSION)
  list(APPEND _command "${SESSION}")
endif()
if(DEFINED ENV OR DEFINED UNSET)
  set(_environment ${CMAKE_COMMAND} -E env)
  foreach(_name IN LISTS UNSET)
    list(APPEND _environment --unset=${_name})
  endforeach()
  set(_command ${_environment} ${ENV} ${_command})
endif()

# The pipeline: the feeding commands, the program, the reader, each after a byte that no word holds;
# the program's status is the one judged.
string(ASCII 1 _next)
set(_pipeline "")
set(_program_at 0)
if(DEFINED FEED)
  foreach(_word IN LISTS FEED)
    if(_word STREQUAL "|")
      list(APPEND _pipeline ${_next})
      math(EXPR _program_at "${_program_at} + 1")
    else()
      list(APPEND _pipeline "${_word}")
    endif()
  endforeach()
  list(APPEND _pipeline ${_next})
  math(EXPR _program_at "${_program_at} + 1")
endif()
list(APPEND _pipeline ${_command})
if(DEFINED TAKE)
  list(APPEND _pipeline ${_next} head -c ${TAKE})
endif()

# execute_process is written out with each word in a variable of its own, quoted, so that the words
# reach the commands as bytes, whatever they hold.
set(_call "execute_process(COMMAND")
set(_shown "")
set(_index 0)
foreach(_word IN LISTS _pipeline)
  if(_word STREQUAL _next)
    string(APPEND _call " COMMAND")
    string(APPEND _shown " |")
    continue()
  endif()
  case_value_text("${_word}" _word_${_index})
  string(APPEND _call " \"\${_word_${_index}}\"")
  string(APPEND _shown " ${_word_${_index}}")
  math(EXPR _index "${_index} + 1")
endforeach()
foreach(_option "INPUT_FILE;INPUT" "OUTPUT_FILE;OUTPUT_TO" "WORKING_DIRECTORY;WORKDIR")
  list(GET _option 0 _keyword)
  list(GET _option 1 _field)
  if(DEFINED ${_field})
    string(APPEND _call " ${_keyword} \"\${${_field}}\"")
  endif()
endforeach()
string(APPEND _call " RESULTS_VARIABLE _statuses OUTPUT_VARIABLE _out ERROR_VARIABLE _err)")
cmake_language(EVAL CODE "${_call}")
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

if(NOT EXIT EQUAL 0 AND NOT DEFINED TAKE AND NOT DEFINED EXPECTED AND NOT DEFINED OUTPUT_MATCHES AND
   NOT "${_out}" STREQUAL "")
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

string(SUBSTRING "${_shown}" 1 -1 _shown)
finish_checks("the case did not do what it wants, run as ${_shown}")
