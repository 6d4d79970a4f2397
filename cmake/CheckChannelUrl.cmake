# Checks CORVANE_CHANNEL_URL, the web address at the end of the second greeting line. The line goes to
# the chat as a printf format, inside a C string, and must fit the client's 144-byte chat line.
# Also runs on its own: cmake -DCORVANE_CHANNEL_URL=... -P CheckChannelUrl.cmake
set(_greeting_prefix "{FFFFFF}Youtube - {FF66FF}")
set(_chat_line_limit 144)
string(LENGTH "${_greeting_prefix}${CORVANE_CHANNEL_URL}" _line_bytes)
if(CORVANE_CHANNEL_URL STREQUAL "")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL is empty: give the web address that the greeting shows, "
                      "such as youtube.com/@irdelo.")
endif()
if(CORVANE_CHANNEL_URL MATCHES "%")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL must not hold a \"%\": the greeting line is a printf format.")
endif()
# Quotes of either kind, as the message says: an address holds neither.
if(NOT CORVANE_CHANNEL_URL MATCHES "^[!-~]+$" OR CORVANE_CHANNEL_URL MATCHES "[\"'\\\\]")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL must be printable ASCII without spaces, quotes or backslashes.")
endif()
if(CORVANE_CHANNEL_URL MATCHES "[{}]")
  message(FATAL_ERROR "CORVANE_CHANNEL_URL must not hold a \"{\" or \"}\": the chat reads {RRGGBB} as a colour.")
endif()
if(_line_bytes GREATER _chat_line_limit)
  message(FATAL_ERROR "CORVANE_CHANNEL_URL makes the greeting line ${_line_bytes} bytes long; "
                      "the client's chat takes ${_chat_line_limit} at most.")
endif()
