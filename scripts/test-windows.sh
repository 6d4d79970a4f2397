#!/usr/bin/env bash
# The Windows build and its tests: installs what a fresh Debian 12 machine lacks (mingw-w64 for
# 32-bit Windows, Wine), builds Corvane.sf, the host DLL, the unit tests and corvane-sim.exe in
# build-windows/ (the windows preset, in CMakePresets.json), and runs the tests under Wine through CTest.
# The console tests drive Wine at a pseudo-terminal with the tests' terminal driver, a Linux program
# that the tree builds with the host's g++.
# This Corvane.sf is for the simulated host, not for the game.
#   bash scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-windows}")

tool=test-windows
source "$repo/scripts/packages.sh"

# Debian packages, by a file each one installs.
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [g++]=/usr/bin/g++
  [g++-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-g++-posix
  [wine]=/usr/bin/wine
  [wine32:i386]=/usr/lib/wine/wine
)
# Wine's 32-bit half comes from the i386 architecture, which apt-get must know before it can fetch it.
if ! present "${wanted[wine32:i386]}" && command -v dpkg >/dev/null &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture, for Wine's 32-bit loader"
  as_root dpkg --add-architecture i386
fi
install_packages "the Windows build" wanted

jobs=$(nproc 2>/dev/null || echo 2)
prefix="$build/wine"
cd "$repo"
# The build preset knows the preset's own folder only; another folder is built by name.
build_from=(--preset windows)
[ "$build" = "$(realpath -m "$repo/build-windows")" ] || build_from=("$build")
cmake --preset windows -B "$build" -DCORVANE_WINEPREFIX="$prefix" >/dev/null

# The build's Wine prefix, made once before the tests start in parallel: programs started while a
# prefix is still being made race for it. No Mono or Gecko: the tests need neither, and a new prefix
# would otherwise try to fetch them.
export WINEPREFIX="$prefix" WINEDEBUG=-all
if [ ! -f "$prefix/system.reg" ]; then
  say "creating the Wine prefix $prefix"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 </dev/null ||
    fail "wineboot could not create the Wine prefix $prefix."
  wineserver -w
fi

cmake --build "${build_from[@]}" -j "$jobs"

status=0
ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure </dev/null || status=$?
# Leave no Wine server of ours running once the tests are done.
timeout 60 wineserver -w || wineserver -k || true
exit "$status"
