# The web address at the end of the second greeting line. The line goes to the chat as a printf
# format and must fit the client's 144-byte chat line.
set(CORVANE_CHANNEL_URL "youtube.com/@irdelo" CACHE STRING
    "Web address of the author's video channel, shown in the greeting")

set(_prefix "{FFFFFF}Youtube - {FF66FF}")
string(LENGTH "${_prefix}${CORVANE_CHANNEL_URL}" _line_bytes)
if(CORVANE_CHANNEL_URL MATCHES "%")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL must not hold a \"%\": the greeting line is a printf format.")
endif()
if(NOT CORVANE_CHANNEL_URL MATCHES "^[!-~]+$" OR CORVANE_CHANNEL_URL MATCHES "[\"\\\\]")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL must be printable ASCII without spaces, quotes or backslashes.")
endif()
if(_line_bytes GREATER 144)
  message(FATAL_ERROR "CORVANE_CHANNEL_URL makes the greeting line ${_line_bytes} bytes long; "
                      "the client's chat takes 144 at most.")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/../plugin/channel.h.in ${CMAKE_BINARY_DIR}/generated/channel.h @ONLY)
