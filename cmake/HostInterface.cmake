# Checks the settings that name the loader's interface, before anything is compiled: the game build
# needs all three, and stops here with what is missing; any other build takes the header alone, or none.
# The paths may be given with backslashes.
foreach(_setting CORVANE_HOST_INCLUDE_DIR CORVANE_HOST_HEADER CORVANE_HOST_LIBRARY)
  if(NOT "${${_setting}}" STREQUAL "")
    file(TO_CMAKE_PATH "${${_setting}}" ${_setting})
  endif()
endforeach()

set(_host_settings
    "CORVANE_HOST_INCLUDE_DIR (the folder of the loader's headers, from its SDK)"
    "CORVANE_HOST_HEADER (the header to include, relative to that folder)"
    "CORVANE_HOST_LIBRARY (the loader's import library, .lib)")
set(_missing "")
foreach(_setting IN LISTS _host_settings)
  string(REGEX MATCH "^[A-Z_]+" _name "${_setting}")
  if("${${_name}}" STREQUAL "")
    list(APPEND _missing "${_setting}")
  endif()
endforeach()

if(CORVANE_GAME_BUILD AND _missing)
  list(JOIN _missing ",\n  " _missing_text)
  message(FATAL_ERROR
          "The game build compiles against the loader's own interface, from its SDK, which this "
          "repository does not hold. Not set:\n  ${_missing_text}\n"
          "For example: cmake --preset game -DCORVANE_HOST_INCLUDE_DIR=C:/sdk/include "
          "-DCORVANE_HOST_HEADER=name.h -DCORVANE_HOST_LIBRARY=C:/sdk/lib/name.lib")
endif()
if(NOT CORVANE_HOST_HEADER STREQUAL "" AND CORVANE_HOST_INCLUDE_DIR STREQUAL "")
  message(FATAL_ERROR "CORVANE_HOST_HEADER needs CORVANE_HOST_INCLUDE_DIR, the folder it is in.")
endif()
if(NOT CORVANE_HOST_INCLUDE_DIR STREQUAL "" AND CORVANE_HOST_HEADER STREQUAL "")
  message(FATAL_ERROR "CORVANE_HOST_INCLUDE_DIR needs CORVANE_HOST_HEADER, the header to include from it.")
endif()
if(NOT CORVANE_HOST_HEADER STREQUAL "" AND NOT EXISTS "${CORVANE_HOST_INCLUDE_DIR}/${CORVANE_HOST_HEADER}")
  message(FATAL_ERROR "CORVANE_HOST_HEADER: there is no ${CORVANE_HOST_HEADER} in "
                      "CORVANE_HOST_INCLUDE_DIR (${CORVANE_HOST_INCLUDE_DIR}).")
endif()
if(CORVANE_GAME_BUILD AND NOT EXISTS "${CORVANE_HOST_LIBRARY}")
  message(FATAL_ERROR "CORVANE_HOST_LIBRARY: there is no file ${CORVANE_HOST_LIBRARY}.")
endif()
if(NOT CORVANE_GAME_BUILD AND NOT CORVANE_HOST_LIBRARY STREQUAL "")
  message(NOTICE "CORVANE_HOST_LIBRARY is for the game build only: this build links the simulated host.")
endif()
