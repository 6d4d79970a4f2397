set(CORVANE_CHANNEL_URL "youtube.com/@irdelo" CACHE STRING
    "Web address of the author's video channel, shown in the greeting")
include(${CMAKE_CURRENT_LIST_DIR}/CheckChannelUrl.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../plugin/channel.h.in ${CMAKE_BINARY_DIR}/generated/channel.h @ONLY)
