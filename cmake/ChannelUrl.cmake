# The web address at the end of the second greeting line. The committed outputs that tests compare
# whole hold the default; those tests put the configured address in its place (sim/tests/run_sim.cmake).
set(CORVANE_DEFAULT_CHANNEL_URL "youtube.com/@irdelo")
set(CORVANE_CHANNEL_URL "${CORVANE_DEFAULT_CHANNEL_URL}" CACHE STRING
    "Web address of the author's video channel, shown in the greeting")
include(${CMAKE_CURRENT_LIST_DIR}/CheckChannelUrl.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../plugin/channel.h.in ${CMAKE_BINARY_DIR}/generated/channel.h @ONLY)
