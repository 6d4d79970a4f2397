# The Visual C++ side without Visual C++: the plug-in's sources compiled by clang in Visual C++'s mode
# (--target=i686-pc-windows-msvc: the Microsoft C++ ABI, its name decoration and calling conventions,
# _MSC_VER defined), to object files only, whose names are then read. This is clang, not Visual C++:
# it shows what the decorated names of a Visual C++ build are made of, not that Visual C++ compiles
# the plug-in. What stands in for what:
#   - the Windows SDK: mingw-w64's headers. They parse in this mode only with GCC's macros, so clang
#     also announces itself as GCC 12 (-fgnuc-version) and _X86_ is defined, as mingw's compiler does;
#   - Visual C++'s standard library: mingw's libstdc++ headers. std::string is then
#     std::__cxx11::basic_string, so the commands' names hold __cxx11 where Visual C++'s would not;
#     the parts of each name that say the calling convention are the ones checked.
#   - the loader's header: loader.h, made here from our declarations in plugin/host.h with __stdcall
#     callbacks, in a system folder, after winsock2.h as a RakNet-style header would include it.
# Builds, each with the game build's CORVANE_GAME_BUILD: today's declarations (callbacks __cdecl); the
# stand-in loader with the callback setting (__stdcall); the stand-in without the setting, which must
# not compile; and builds with iterator debugging, which must not compile. Last, the game build's
# configuration through the top CMakeLists.txt with clang-cl, which has cl's command line.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCLANG=clang++-14 -DCLANG_CL=clang-cl-14 -DNM=llvm-nm-14
#         -DWINDOWS_INCLUDE=/usr/i686-w64-mingw32/include -DCXX_INCLUDE=.../include/c++
#         -DCXX_TARGET_INCLUDE=.../include/c++/i686-w64-mingw32 -P clang_msvc_mode.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/our_declarations.cmake)
require_arguments(SOURCE_DIR WORK_DIR CLANG CLANG_CL NM WINDOWS_INCLUDE CXX_INCLUDE CXX_TARGET_INCLUDE)

file(REMOVE_RECURSE ${WORK_DIR})
set(generated ${WORK_DIR}/generated)
set(loader_sdk ${WORK_DIR}/loader-sdk)
file(MAKE_DIRECTORY ${generated} ${loader_sdk})
# The address does not reach any name.
file(WRITE ${generated}/channel.h "#pragma once\n#define CORVANE_CHANNEL_URL \"example.com/channel\"\n")

# The stand-in loader header: the lines between the marks in host.h, with the callbacks __stdcall.
read_our_declarations(${SOURCE_DIR}/plugin/host.h declarations)
string(REGEX MATCHALL "CORVANE_HOST_CALLBACK\\*" callback_types "${declarations}")
list(LENGTH callback_types callback_count)
if(NOT callback_count EQUAL 3)
  message(FATAL_ERROR "plugin/host.h: expected the three callback types of our declarations to carry "
                      "CORVANE_HOST_CALLBACK, found ${callback_count}")
endif()
string(REPLACE "CORVANE_HOST_CALLBACK*" "__stdcall*" declarations "${declarations}")
file(WRITE ${loader_sdk}/loader.h
     "// A stand-in for the loader's header, made by tests/clang_msvc_mode.cmake: our declarations,\n"
     "// with the callbacks __stdcall (CALLBACK), after the sockets header a RakNet-style header needs.\n"
     "#pragma once\n#include <winsock2.h>\n${declarations}")

# The game build's flags in this mode: C++17, the static runtime (_MT), Release (NDEBUG). mingw's
# winsock2.h only warns where Visual C++ fails on winsock.h's redefinitions: the warning is an error.
set(flags --target=i686-pc-windows-msvc -fms-compatibility -fms-extensions -fgnuc-version=12 -D_X86_=1
          -std=c++17 -O2 -D_MT -DNDEBUG -D_CRT_SECURE_NO_WARNINGS -DCORVANE_GAME_BUILD
          -Wall -Wextra -Werror -Werror=\#warnings
          -nostdinc++ -nostdlibinc -isystem ${CXX_INCLUDE} -isystem ${CXX_TARGET_INCLUDE}
          -isystem ${WINDOWS_INCLUDE} -I${SOURCE_DIR}/plugin -I${generated})
set(with_loader -isystem ${loader_sdk} "-DCORVANE_HOST_HEADER=\"loader.h\"")
set(sources plugin tally board commands host)

# Compiles every source into WORK_DIR/<build>/; sets `compiled` to whether all did, and `errors`.
function(compile build)
  file(MAKE_DIRECTORY ${WORK_DIR}/${build})
  set(all_compiled TRUE)
  set(all_errors "")
  foreach(source IN LISTS sources)
    run(MERGED ${CLANG} ${flags} ${ARGN} -c ${SOURCE_DIR}/plugin/${source}.cpp
        -o ${WORK_DIR}/${build}/${source}.obj)
    if(NOT status EQUAL 0)
      set(all_compiled FALSE)
      string(APPEND all_errors "${source}.cpp:\n${output}")
    endif()
  endforeach()
  set(compiled ${all_compiled} PARENT_SCOPE)
  set(errors "${all_errors}" PARENT_SCOPE)
endfunction()

# The names each build's objects define (`defined_<build>`) and import (`imported_<build>`).
function(read_names build)
  set(defined "")
  set(imported "")
  foreach(source IN LISTS sources)
    must_run(${NM} ${WORK_DIR}/${build}/${source}.obj)
    string(REPLACE ";" "\\;" listing "${output}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[0-9a-f]+ [TDBR] (.+)$")
        list(APPEND defined "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^ +U (.+)$")
        list(APPEND imported "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  set(defined_${build} "${defined}" PARENT_SCOPE)
  set(imported_${build} "${imported}" PARENT_SCOPE)
endfunction()

# Each name is matched whole, as a regular expression; "!" before it: no such name.
function(expect build kind)
  foreach(marked IN LISTS ARGN)
    read_pattern("${marked}")
    set(found "")
    foreach(name IN LISTS ${kind}_${build})
      if(name MATCHES "^${pattern}$")
        set(found "${name}")
      endif()
    endforeach()
    judge("${found}" "${build}: no ${kind} name matching ${pattern}"
          "${build}: a ${kind} name matching ${pattern}, which must not be there")
    note_check()
  endforeach()
endfunction()

# Name parts. "YA": a free function, __cdecl; "YG": __stdcall. "P6A"/"P6G": a pointer to a function of
# that convention. "QAE": a public member function, __thiscall. std::string by value, of libstdc++.
string(REPLACE "?" "\\?" string_arg "V?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@__cxx11@std@@")
string(REPLACE "$" "\\$" string_arg "${string_arg}")
set(commands cmdToggleCounting cmdClear cmdTopKillers cmdTopDeaths cmdMyKills cmdMyDeaths)
# Names that no convention setting touches: the entry point by its C name, and the greeting routine,
# which the runtime's _beginthread calls as __cdecl.
set(fixed_names "_DllMain@12" "\\?greetingThread@@YAXPAX@Z")

function(callback_names convention other out)
  set(names "\\?onHostFrame@@${convention}XXZ" "!\\?onHostFrame@@${other}XXZ"
            "\\?onIncomingRpc@@${convention}_NPAUstRakNetHookParams@@@Z"
            "!\\?onIncomingRpc@@${other}_NPAUstRakNetHookParams@@@Z")
  foreach(command IN LISTS commands)
    list(APPEND names "\\?${command}@@${convention}X${string_arg}@Z" "!\\?${command}@@${other}X.*")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
# What the plug-in imports from the loader: its member functions, taking callbacks of the convention
# ("0": the first parameter's type again, std::string).
function(loader_names pointer out)
  set(${out}
      "__imp_\\?initPlugin@SAMPFUNCS@@QAE_N${pointer}XXZPAUHINSTANCE__@@@Z"
      "__imp_\\?registerRakNetCallback@SFRakNet@@QAE_NW4RakNetScriptHookType@@${pointer}_NPAUstRakNetHookParams@@@Z@Z"
      "__imp_\\?registerChatCommand@SFSAMP@@QAE_N${string_arg}${pointer}X0@Z@Z"
      PARENT_SCOPE)
endfunction()

# A build that must compile, and whose callbacks carry CONVENTION ("YA"/"YG") and not OTHER; the
# loader's members take callbacks of that convention (POINTER, "P6A"/"P6G"). WHAT names the build in
# the message when it does not compile; the compiler's arguments follow.
macro(expect_build build convention other pointer what)
  compile(${build} ${ARGN})
  if(NOT compiled)
    message(FATAL_ERROR "clang in Visual C++'s mode did not compile the plug-in ${what}:\n${errors}")
  endif()
  read_names(${build})
  callback_names(${convention} ${other} _callbacks)
  loader_names(${pointer} _loader)
  expect(${build} defined ${fixed_names} ${_callbacks})
  expect(${build} imported ${_loader})
endmacro()

# 1. Today's declarations, no setting: every callback __cdecl.
expect_build(cdecl YA YG P6A "with our declarations")

# 2. The stand-in loader, whose callbacks are __stdcall, with the setting naming that convention.
expect_build(stdcall YG YA P6G "against the __stdcall stand-in with CORVANE_HOST_CALLBACK=__stdcall"
             ${with_loader} -DCORVANE_HOST_CALLBACK=__stdcall)

# 3. The same stand-in without the setting: the plug-in's __cdecl functions do not convert to the
# loader's __stdcall callback types (Visual C++'s C2664), where host.cpp hands them over.
compile(stdcall-unset ${with_loader})
string(REGEX MATCHALL "error: [^\n]*" all_errors "${errors}")
string(REGEX MATCHALL "host.cpp:[0-9]+:[0-9]+: error: cannot initialize a parameter of type '[^']*__attribute__\\(\\(stdcall\\)\\)'"
       callback_errors "${errors}")
list(LENGTH all_errors error_count)
list(LENGTH callback_errors callback_error_count)
if(compiled)
  fail("the __stdcall stand-in compiled without the setting: its callback types did not reach the plug-in")
elseif(NOT error_count EQUAL 3 OR NOT callback_error_count EQUAL 3)
  fail("the __stdcall stand-in without the setting must fail on the three callbacks host.cpp hands over, "
       "and there alone:\n${errors}")
endif()
note_check()

# 4. Iterator debugging on, as a Debug build's runtime has it (2), or checked iterators alone (1),
# which change std::string as much: host.h stops the compilation.
foreach(level 1 2)
  compile(iterator-debugging-${level} -D_ITERATOR_DEBUG_LEVEL=${level})
  if(compiled)
    fail("the game build compiled with _ITERATOR_DEBUG_LEVEL=${level}")
  elseif(NOT errors MATCHES "the game build is Release only")
    fail("with _ITERATOR_DEBUG_LEVEL=${level} the compilation failed, but not on host.h's refusal:\n${errors}")
  endif()
  note_check()
endforeach()

# 5. The game build's configuration, as the top CMakeLists.txt hands it to a compiler with Visual C++'s
# command line: clang-cl in place of cl, Ninja in place of Visual Studio's generator, the game preset's
# architecture as clang's target. Configured only: with no Windows SDK and no Visual C++ library here,
# nothing is compiled or linked; the compile commands and the link line CMake writes are read.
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
set(target_of_Win32 i686-pc-windows-msvc)
set(target_of_x64 x86_64-pc-windows-msvc)
set(target_of_ARM armv7-pc-windows-msvc)
set(target_of_ARM64 aarch64-pc-windows-msvc)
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
  set(plugin_files "")
  foreach(source IN LISTS sources)
    list(APPEND plugin_files ${SOURCE_DIR}/plugin/${source}.cpp)
  endforeach()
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
must_configure(relaxed i686-pc-windows-msvc Ninja ${game_sdk_settings} -DCORVANE_HOST_INCLUDE_DIR=${game_sdk}/include
               -DCORVANE_HOST_RELAXED_CONFORMANCE=ON)
expect_commands(relaxed " -MT " " /O2 /Ob2 /DNDEBUG " " -DCORVANE_GAME_BUILD " " -D_HAS_AUTO_PTR_ETC=1 "
                "!/permissive-" "!CORVANE_HOST_CALLBACK")
expect_text(relaxed cache "\nCMAKE_BUILD_TYPE:[A-Z]+=Release\n")
expect_text(relaxed output "callbacks __cdecl, the default\n")

# A multi-configuration generator given no configurations offers Release alone.
must_configure(configurations i686-pc-windows-msvc "Ninja Multi-Config" ${game_sdk_settings}
               -DCORVANE_HOST_INCLUDE_DIR=${game_sdk}/include)
expect_text(configurations cache "\nCMAKE_CONFIGURATION_TYPES:[A-Z]+=Release\n")

# Refused: code for any machine but x86, and a Visual C++ build that is not the game build.
foreach(case "x64;x86_64-pc-windows-msvc;-DCORVANE_GAME_BUILD=ON;makes x64 code: configure with -A Win32"
             "ARM32;armv7-pc-windows-msvc;-DCORVANE_GAME_BUILD=ON;makes ARMV7 code: configure with -A Win32"
             "not the game build;i686-pc-windows-msvc;-DCORVANE_GAME_BUILD=OFF;With Visual C\\+\\+ this project makes the game build only")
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

finish_checks("clang in Visual C++'s mode (not Visual C++), five builds and the game build's configuration")
message(STATUS "the names were read from ${WORK_DIR}")
