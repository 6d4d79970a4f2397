# Cross-compiling for the game's 32-bit Windows process with Debian's g++-mingw-w64-i686.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The -posix compilers are the ones whose runtime has std::thread and std::mutex, which the simulated
# host and GoogleTest use. Tests run under Wine through CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CORVANE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and gtest_discover_tests run every .exe through Wine, by way of a small script written here:
# the emulator must be one program, since tests pass it on as one argument. It runs Wine in a prefix
# of the build's own and quiet unless WINEDEBUG says otherwise, as tests read the programs' standard
# error. Make the prefix before running tests in parallel (scripts/test-windows.sh does).
# Without Wine the binaries still build.
find_program(CORVANE_WINE NAMES wine)
set(CORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix the Windows tests run in")
if(CORVANE_WINE)
  set(CORVANE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  file(WRITE ${CORVANE_WINE_RUN}
       "#!/bin/sh\n"
       "# Runs a Windows program of this build under Wine; written by mingw-w64-i686.cmake.\n"
       "WINEPREFIX='${CORVANE_WINEPREFIX}' WINEDEBUG=\"\${WINEDEBUG:--all}\" exec '${CORVANE_WINE}' \"$@\"\n")
  file(CHMOD ${CORVANE_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVANE_WINE_RUN})
else()
  message(WARNING "Wine was not found: the Windows binaries build, but their tests cannot run "
                  "(apt-get install wine wine32:i386, or run scripts/test-windows.sh).")
endif()
