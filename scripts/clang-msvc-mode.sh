#!/usr/bin/env bash
# The Visual C++ side without Visual C++: compiles the plug-in's sources with clang in Visual C++'s
# mode (--target=i686-pc-windows-msvc), mingw-w64's headers standing in for the Windows SDK and its
# libstdc++ headers for Visual C++'s library, and checks the decorated names in the object files; then
# configures the game build with clang-cl and checks what CMake hands its command line
# (tests/msvc_decorated_names.cmake says what stands in for what, tests/clang_cl_game_build.cmake
# what is read of the configuration). This is clang, not Visual C++: it does not build or test the
# game build. Installs what a fresh Debian 12 machine lacks.
#   bash scripts/clang-msvc-mode.sh [WORK_DIR]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(realpath -m "${1:-$repo/build-clang-msvc-mode}")

tool=clang-msvc-mode
source "$repo/scripts/packages.sh"

# Debian packages, by a file each one installs.
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [clang-14]=/usr/bin/clang++-14
  [clang-tools-14]=/usr/bin/clang-cl-14
  [ninja-build]=/usr/bin/ninja
  [llvm-14]=/usr/bin/llvm-nm-14
  [mingw-w64-i686-dev]=/usr/i686-w64-mingw32/include/winsock2.h
  [g++-mingw-w64-i686-posix]="/usr/lib/gcc/i686-w64-mingw32/*-posix/include/c++/string"
)
install_packages "the check in Visual C++'s mode" wanted

# libstdc++'s headers of the newest mingw-w64 g++ there is.
cxx_include=$(printf '%s\n' /usr/lib/gcc/i686-w64-mingw32/*-posix/include/c++ | sort -V | tail -n 1)

cmake -DSOURCE_DIR="$repo" -DWORK_DIR="$work/names" -DCLANG=/usr/bin/clang++-14 -DNM=/usr/bin/llvm-nm-14 \
  -DWINDOWS_INCLUDE=/usr/i686-w64-mingw32/include -DCXX_INCLUDE="$cxx_include" \
  -DCXX_TARGET_INCLUDE="$cxx_include/i686-w64-mingw32" -P "$repo/tests/msvc_decorated_names.cmake"
cmake -DSOURCE_DIR="$repo" -DWORK_DIR="$work/game-build" -DCLANG_CL=/usr/bin/clang-cl-14 \
  -P "$repo/tests/clang_cl_game_build.cmake"
