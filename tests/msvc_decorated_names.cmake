# The decorated names of the plug-in's sources compiled by clang in Visual C++'s mode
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
# Five builds, each with the game build's CORVANE_GAME_BUILD: today's declarations (callbacks
# __cdecl); the stand-in loader with the callback setting (__stdcall); the stand-in without the
# setting, which must not compile; and two with iterator debugging, which must not compile.
# (tests/clang_cl_game_build.cmake reads the game build's configuration back through clang-cl.)
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCLANG=clang++-14 -DNM=llvm-nm-14
#         -DWINDOWS_INCLUDE=/usr/i686-w64-mingw32/include -DCXX_INCLUDE=.../include/c++
#         -DCXX_TARGET_INCLUDE=.../include/c++/i686-w64-mingw32 -P msvc_decorated_names.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/our_declarations.cmake)
require_arguments(SOURCE_DIR WORK_DIR CLANG NM WINDOWS_INCLUDE CXX_INCLUDE CXX_TARGET_INCLUDE)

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
     "// A stand-in for the loader's header, made by tests/msvc_decorated_names.cmake: our declarations,\n"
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
# Every source of the plug-in, by name.
file(GLOB sources RELATIVE ${SOURCE_DIR}/plugin ${SOURCE_DIR}/plugin/*.cpp)
list(TRANSFORM sources REPLACE "\\.cpp$" "")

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

finish_checks("clang in Visual C++'s mode (not Visual C++), the names of five builds")
message(STATUS "the names were read from ${WORK_DIR}")
