# The game build's configuration, as the top CMakeLists.txt hands it to a compiler with Visual C++'s
# command line: clang-cl in place of cl, Ninja in place of Visual Studio's generator, the game preset's
# architecture as clang's target. Configured only: with no Windows SDK and no Visual C++ library here,
# nothing is compiled or linked; the compile commands and the link line CMake writes are read. This
# shows what CMake hands Visual C++'s command line, not that Visual C++ builds the plug-in.
# (tests/msvc_decorated_names.cmake reads the names clang makes in Visual C++'s mode.)
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCLANG_CL=clang-cl-14 -P clang_cl_game_build.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
require_arguments(SOURCE_DIR WORK_DIR CLANG_CL)

file(REMOVE_RECURSE ${WORK_DIR})
# A stand-in for the loader's SDK: its header in one folder, including one from a second, and its
# import library.
set(game_sdk ${WORK_DIR}/game-sdk)
file(WRITE ${game_sdk}/include/loader.h "#include <render.h>\n")
file(WRITE ${game_sdk}/second/render.h "")
file(WRITE ${game_sdk}/lib/loader.lib "")
set(game_sdk_settings -DCORVANE_GAME_BUILD=ON -DCORVANE_HOST_HEADER=loader.h
                      -DCORVANE_HOST_LIBRARY=${game_sdk}/lib/loader.lib)

# The game preset: its architecture, as clang names the target, and its cache variables.
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON preset_count LENGTH "${presets}" configurePresets)
math(EXPR last_preset "${preset_count} - 1")
set(game_preset "")
foreach(index RANGE ${last_preset})
  string(JSON name GET "${presets}" configurePresets ${index} name)
  if(name STREQUAL "game")
    string(JSON game_preset GET "${presets}" configurePresets ${index})
  endif()
endforeach()
if(game_preset STREQUAL "")
  message(FATAL_ERROR "CMakePresets.json has no configure preset named game")
endif()
string(JSON game_architecture GET "${game_preset}" architecture value)
# clang's target for each architecture Visual Studio names (-A): the preset's, and those refused below.
set(target_of_Win32 i686-pc-windows-msvc)
set(target_of_x64 x86_64-pc-windows-msvc)
set(target_of_ARM armv7-pc-windows-msvc)
set(game_target "${target_of_${game_architecture}}")
if(game_target STREQUAL "")
  message(FATAL_ERROR "the game preset's architecture \"${game_architecture}\" is none that clang-cl "
                      "stands in for here")
endif()
set(game_preset_settings "")
string(JSON variable_count LENGTH "${game_preset}" cacheVariables)
math(EXPR last_variable "${variable_count} - 1")
foreach(index RANGE ${last_variable})
  string(JSON variable MEMBER "${game_preset}" cacheVariables ${index})
  string(JSON value GET "${game_preset}" cacheVariables ${variable})
  list(APPEND game_preset_settings "-D${variable}=${value}")
endforeach()

# Configures BUILD with clang-cl for TARGET, with the generator and settings that follow; sets
# `configured`, `output`, and `cache`, `commands` and `link` (the build's cache, its compile commands,
# a list, and its Ninja files) when it configured.
function(configure_game build target generator)
  set(dir ${WORK_DIR}/${build})
  run(MERGED ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G ${generator} -DCMAKE_SYSTEM_NAME=Windows
      -DCMAKE_CXX_COMPILER=${CLANG_CL} -DCMAKE_CXX_COMPILER_TARGET=${target}
      -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGN})
  set(output "${output}" PARENT_SCOPE)
  if(NOT status EQUAL 0)
    set(configured FALSE PARENT_SCOPE)
    return()
  endif()
  set(configured TRUE PARENT_SCOPE)
  file(READ ${dir}/CMakeCache.txt cache_text)
  set(cache "${cache_text}" PARENT_SCOPE)
  file(READ ${dir}/compile_commands.json database)
  string(JSON count LENGTH "${database}")
  math(EXPR last "${count} - 1")
  set(all "")
  foreach(index RANGE ${last})
    string(JSON file GET "${database}" ${index} file)
    string(JSON command GET "${database}" ${index} command)
    string(REPLACE ";" "\\;" command "${command}")
    list(APPEND all "${file} ${command}")
  endforeach()
  set(commands "${all}" PARENT_SCOPE)
  file(GLOB ninja_files ${dir}/build.ninja ${dir}/CMakeFiles/impl-*.ninja)
  set(ninja_text "")
  foreach(ninja_file IN LISTS ninja_files)
    file(READ ${ninja_file} text)
    string(APPEND ninja_text "${text}")
  endforeach()
  set(link "${ninja_text}" PARENT_SCOPE)
endfunction()

# Every compile command of BUILD matches each pattern, or with "!" before it none does; the files
# compiled are the plug-in's sources, each once, and nothing else.
function(expect_commands build)
  set(compiled_files "")
  foreach(entry IN LISTS commands)
    string(REGEX MATCH "^[^ ]+" file "${entry}")
    list(APPEND compiled_files "${file}")
    foreach(marked IN LISTS ARGN)
      read_pattern("${marked}")
      string(REGEX MATCH "${pattern}" found "${entry}")
      judge("${found}" "${build}: the compile command of ${file} has no ${pattern}"
            "${build}: the compile command of ${file} has ${pattern}, which must not be there")
    endforeach()
  endforeach()
  list(SORT compiled_files)
  file(GLOB plugin_files ${SOURCE_DIR}/plugin/*.cpp)
  list(SORT plugin_files)
  if(NOT compiled_files STREQUAL plugin_files)
    fail("${build}: compiles ${compiled_files}, not the plug-in's sources alone")
  endif()
  note_check()
endfunction()

# Each text is matched in the named part of the last configuration ("!": must not be there).
function(expect_text build what)
  foreach(marked IN LISTS ARGN)
    read_pattern("${marked}")
    string(REGEX MATCH "${pattern}" found "${${what}}")
    judge("${found}" "${build}: no ${pattern} in its ${what}"
          "${build}: its ${what} has ${pattern}, which must not be there:\n${${what}}")
    note_check()
  endforeach()
endfunction()

macro(must_configure build)
  configure_game(${build} ${ARGN})
  if(NOT configured)
    message(FATAL_ERROR "clang-cl did not configure the game build ${build}:\n${output}")
  endif()
endmacro()

string(REPLACE "+" "\\+" game_sdk_re "${game_sdk}")
# The preset's settings, a list of two folders and the __stdcall setting: the static runtime of a
# Release build, UTF-8 sources, conformance, C++17, the game build's define and the convention, the loader's
# folders as system folders in their order; the import library linked into Corvane.sf.
# The list goes in through an initial cache: on a command line its ; would split it.
file(WRITE ${game_sdk}/folders.cmake
     "set(CORVANE_HOST_INCLUDE_DIR \"${game_sdk}/include;${game_sdk}/second\" CACHE STRING \"\")\n")
must_configure(game-preset ${game_target} "Ninja Multi-Config" ${game_preset_settings} ${game_sdk_settings}
               -C ${game_sdk}/folders.cmake -DCORVANE_HOST_CALLBACK_CONVENTION=__stdcall)
expect_commands(game-preset " -MT " " /utf-8 " " /W4 " " /permissive- " " -std:c\\+\\+17 " " /O2 " " /DNDEBUG "
                " -DCORVANE_GAME_BUILD " " -DCORVANE_HOST_CALLBACK=__stdcall "
                " -DCORVANE_HOST_HEADER=[\\\\]\"loader.h[\\\\]\" " " -D_CRT_SECURE_NO_WARNINGS "
                " -imsvc${game_sdk_re}/include -imsvc${game_sdk_re}/second "
                "!-MD" "!-MTd" "!_HAS_AUTO_PTR_ETC" "!-D_DEBUG" "! -I${game_sdk_re}")
expect_text(game-preset cache "\nCMAKE_CONFIGURATION_TYPES:[A-Z]+=Release\n")
expect_text(game-preset link "\nbuild bin/Release/Corvane\\.sf: CXX_MODULE_LIBRARY_LINKER__corvane_plugin_Release "
            "\n  LINK_LIBRARIES = ${game_sdk_re}/lib/loader\\.lib " "\n  LINK_FLAGS = /machine:X86 ")
expect_text(game-preset output
            "The game build: Corvane\\.sf \\(Release\\) against ${game_sdk_re}/include/loader\\.h and ${game_sdk_re}/lib/loader\\.lib; callbacks __stdcall\n")
# From CMake 3.22 on, Ninja hands the loader's folders over as system folders: nothing to warn of.
if(NOT CMAKE_VERSION VERSION_LESS 3.22)
  expect_text(game-preset output "!CMake Warning")
endif()

# One folder, relaxed conformance, no convention, and no build type given to a single-configuration
# generator: Release all the same, without /permissive-, with C++17's removed library names.
must_configure(relaxed ${target_of_Win32} Ninja ${game_sdk_settings} -DCORVANE_HOST_INCLUDE_DIR=${game_sdk}/include
               -DCORVANE_HOST_RELAXED_CONFORMANCE=ON)
expect_commands(relaxed " -MT " " /O2 /Ob2 /DNDEBUG " " -DCORVANE_GAME_BUILD " " -D_HAS_AUTO_PTR_ETC=1 "
                "!/permissive-" "!CORVANE_HOST_CALLBACK")
expect_text(relaxed cache "\nCMAKE_BUILD_TYPE:[A-Z]+=Release\n")
expect_text(relaxed output "callbacks __cdecl, the default\n")

# A multi-configuration generator given no configurations offers Release alone.
must_configure(configurations ${target_of_Win32} "Ninja Multi-Config" ${game_sdk_settings}
               -DCORVANE_HOST_INCLUDE_DIR=${game_sdk}/include)
expect_text(configurations cache "\nCMAKE_CONFIGURATION_TYPES:[A-Z]+=Release\n")

# Refused: code for any machine but x86, and a Visual C++ build that is not the game build.
foreach(case "x64;${target_of_x64};-DCORVANE_GAME_BUILD=ON;makes x64 code: configure with -A Win32"
             "ARM32;${target_of_ARM};-DCORVANE_GAME_BUILD=ON;makes ARMV7 code: configure with -A Win32"
             "not the game build;${target_of_Win32};-DCORVANE_GAME_BUILD=OFF;With Visual C\\+\\+ this project makes the game build only")
  list(GET case 0 name)
  list(GET case 1 target)
  list(GET case 2 setting)
  list(GET case 3 message)
  string(REPLACE " " "-" dir "refused-${name}")
  configure_game(${dir} ${target} Ninja ${game_sdk_settings} -DCORVANE_HOST_INCLUDE_DIR=${game_sdk}/include
                 ${setting})
  string(REPLACE " " "[ \n]+" message "${message}")
  if(configured)
    fail("clang-cl for ${target}, ${setting}: configured, where it must be refused")
  elseif(NOT output MATCHES "${message}")
    fail("clang-cl for ${target}, ${setting}: refused, but not with \"${message}\":\n${output}")
  endif()
  note_check()
endforeach()

finish_checks("the game build's configuration through clang-cl (not Visual C++)")
message(STATUS "the builds configured are in ${WORK_DIR}")
