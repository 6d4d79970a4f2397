#!/usr/bin/env bash
# The Windows build and its tests: installs what a fresh Debian 12 machine lacks (mingw-w64 for
# 32-bit Windows, Wine), builds Corvane.sf, the host DLL, the unit tests and corvane-sim.exe in
# build-windows/, and runs the tests under Wine through CTest.
#   bash scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-windows}")

say() { printf 'test-windows: %s\n' "$*"; }
fail() {
  say "$*" >&2
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    fail "needs root (or sudo without a password) to run: $*"
  fi
}

# Debian packages, by a file each one installs. Wine's 32-bit half comes from the i386 architecture.
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [g++-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-g++-posix
  [wine]=/usr/bin/wine
  [wine32:i386]=/usr/lib/wine/wine
)
missing=()
for package in "${!wanted[@]}"; do
  [ -e "${wanted[$package]}" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  command -v apt-get >/dev/null || fail "cannot install ${missing[*]}: this is not a Debian machine."
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture, for Wine's 32-bit loader"
    as_root dpkg --add-architecture i386
  fi
  say "installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null ||
    fail "could not install ${missing[*]}; the Windows build needs them."
fi
for package in "${!wanted[@]}"; do
  [ -e "${wanted[$package]}" ] ||
    fail "${wanted[$package]} is still missing after installing $package; the Windows build cannot run."
done

jobs=$(nproc 2>/dev/null || echo 2)
prefix="$build/wine"
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCORVANE_WINEPREFIX="$prefix" >/dev/null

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

cmake --build "$build" -j "$jobs"

status=0
ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure </dev/null || status=$?
# Leave no Wine server of ours running once the tests are done.
timeout 60 wineserver -w || wineserver -k || true
exit "$status"
