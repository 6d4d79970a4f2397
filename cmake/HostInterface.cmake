# Checks the settings that name the loader's interface, before anything is compiled: the game build
# needs all three, and stops here with what is missing; any other build takes the header alone, or none.
# The paths may be given with backslashes; CORVANE_HOST_INCLUDE_DIR is a list of folders.
set(_folders "")
foreach(_folder IN LISTS CORVANE_HOST_INCLUDE_DIR)
  if(NOT _folder STREQUAL "")
    file(TO_CMAKE_PATH "${_folder}" _folder)
    list(APPEND _folders "${_folder}")
  endif()
endforeach()
set(CORVANE_HOST_INCLUDE_DIR "${_folders}")
foreach(_setting CORVANE_HOST_HEADER CORVANE_HOST_LIBRARY)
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
foreach(_folder IN LISTS CORVANE_HOST_INCLUDE_DIR)
  if(NOT IS_DIRECTORY "${_folder}")
    message(FATAL_ERROR "CORVANE_HOST_INCLUDE_DIR: there is no folder ${_folder}.")
  endif()
endforeach()

# Sets OUT to FOLDER/NAME of the first of the folders where NAME is a file, as a compiler searching
# them in that order finds it; to "" if none has it.
function(_corvane_first_file out name)
  foreach(folder IN LISTS ARGN)
    if(EXISTS "${folder}/${name}" AND NOT IS_DIRECTORY "${folder}/${name}")
      set(${out} "${folder}/${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The header, in the first folder that has it, as the compiler will find it.
_corvane_first_file(_header_path "${CORVANE_HOST_HEADER}" ${CORVANE_HOST_INCLUDE_DIR})
if(NOT CORVANE_HOST_HEADER STREQUAL "" AND _header_path STREQUAL "")
  list(JOIN CORVANE_HOST_INCLUDE_DIR ", " _folders_text)
  message(FATAL_ERROR "CORVANE_HOST_HEADER: there is no ${CORVANE_HOST_HEADER} in "
                      "CORVANE_HOST_INCLUDE_DIR (${_folders_text}).")
endif()

# Our plugin/ folder is searched before the loader's folders, so a header of the loader's by one of
# our names would silently be ours: the header itself, or any it includes, read here from the loader's
# folders down. By name alone, whatever the case, as Windows finds files.
set(_our_headers host.h platform.h corvane.h cp1251.h utf8.h channel.h)
# An #include line: its opening mark (1), which says where the search begins, and the name (2).
set(_include_line "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
set(_shadowed "")
if(NOT _header_path STREQUAL "")
  get_filename_component(_name "${CORVANE_HOST_HEADER}" NAME)
  string(TOLOWER "${_name}" _name)
  if(_name IN_LIST _our_headers)
    list(APPEND _shadowed "${CORVANE_HOST_HEADER} itself")
  endif()
  get_filename_component(_to_read "${_header_path}" REALPATH)
  set(_read "")
  while(_to_read)
    list(POP_FRONT _to_read _file)
    list(APPEND _read "${_file}")
    get_filename_component(_file_folder "${_file}" DIRECTORY)
    file(STRINGS "${_file}" _lines REGEX "${_include_line}")
    foreach(_line IN LISTS _lines)
      if(NOT _line MATCHES "${_include_line}")
        continue()
      endif()
      set(_included "${CMAKE_MATCH_2}")
      get_filename_component(_name "${_included}" NAME)
      string(TOLOWER "${_name}" _name)
      if(_name IN_LIST _our_headers)
        list(APPEND _shadowed "${_included}, included by ${_file}")
        continue()
      endif()
      # Followed where the loader's folders have it; anything else is the system's or the SDK's own.
      set(_search ${CORVANE_HOST_INCLUDE_DIR})
      if(CMAKE_MATCH_1 STREQUAL "\"")
        list(PREPEND _search "${_file_folder}")
      endif()
      _corvane_first_file(_found "${_included}" ${_search})
      if(NOT _found STREQUAL "")
        get_filename_component(_found "${_found}" REALPATH)
        if(NOT _found IN_LIST _read AND NOT _found IN_LIST _to_read)
          list(APPEND _to_read "${_found}")
        endif()
      endif()
    endforeach()
  endwhile()
endif()
if(_shadowed)
  list(JOIN _shadowed ";\n  " _shadowed_text)
  list(JOIN _our_headers ", " _ours_text)
  message(FATAL_ERROR "CORVANE_HOST_HEADER: the loader's headers use a name of one of the plug-in's "
                      "own (${_ours_text}), and plugin/, searched first, would answer for them:\n"
                      "  ${_shadowed_text}\nRename the loader's header, or its #include, to another name.")
endif()

if(CORVANE_GAME_BUILD AND NOT EXISTS "${CORVANE_HOST_LIBRARY}")
  message(FATAL_ERROR "CORVANE_HOST_LIBRARY: there is no file ${CORVANE_HOST_LIBRARY}.")
endif()
if(NOT CORVANE_GAME_BUILD AND NOT CORVANE_HOST_LIBRARY STREQUAL "")
  message(NOTICE "CORVANE_HOST_LIBRARY is for the game build only: this build links the simulated host.")
endif()

# x86's calling conventions: the values taken, and the choices cmake-gui offers.
set(_conventions __cdecl __stdcall __fastcall)
set_property(CACHE CORVANE_HOST_CALLBACK_CONVENTION PROPERTY STRINGS "" ${_conventions})
if(NOT CORVANE_HOST_CALLBACK_CONVENTION STREQUAL "" AND NOT CORVANE_HOST_CALLBACK_CONVENTION IN_LIST _conventions)
  list(JOIN _conventions ", " _conventions_text)
  message(FATAL_ERROR "CORVANE_HOST_CALLBACK_CONVENTION: \"${CORVANE_HOST_CALLBACK_CONVENTION}\" is not one "
                      "of x86's calling conventions (${_conventions_text}); empty is the default, __cdecl.")
endif()
if(NOT CORVANE_GAME_BUILD AND CORVANE_HOST_RELAXED_CONFORMANCE)
  message(NOTICE "CORVANE_HOST_RELAXED_CONFORMANCE is for the game build only: this build is not Visual C++.")
endif()

if(CORVANE_GAME_BUILD)
  # The game process is 32-bit x86; Visual Studio's other platforms make modules it cannot load.
  if(NOT CMAKE_GENERATOR_PLATFORM STREQUAL "" AND NOT CMAKE_GENERATOR_PLATFORM STREQUAL "Win32")
    message(FATAL_ERROR "The game is a 32-bit x86 process: configure with -A Win32, as the game preset "
                        "does, not -A ${CMAKE_GENERATOR_PLATFORM}.")
  endif()
  # Release alone. A Debug build's runtime has iterator debugging, which changes std::string, and each
  # command handler takes one by value from the loader's Release build: the stack would not match.
  get_property(_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(_multi_config)
    if(NOT DEFINED CMAKE_CONFIGURATION_TYPES)
      set(CMAKE_CONFIGURATION_TYPES Release CACHE STRING "The game build is Release only")
    elseif(NOT CMAKE_CONFIGURATION_TYPES STREQUAL "Release")
      message(FATAL_ERROR "The game build is Release only (a Debug build's std::string is not the "
                          "loader's): CMAKE_CONFIGURATION_TYPES is \"${CMAKE_CONFIGURATION_TYPES}\".")
    endif()
  elseif(NOT DEFINED CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "")
    set(CMAKE_BUILD_TYPE Release CACHE STRING "The game build is Release only" FORCE)
  elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "The game build is Release only (a Debug build's std::string is not the "
                        "loader's): CMAKE_BUILD_TYPE is \"${CMAKE_BUILD_TYPE}\".")
  endif()
endif()
