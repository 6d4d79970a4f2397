# Sourced by the top-level commands: installs what a fresh Debian machine lacks for the native build,
# then configures and builds it in build/ (the native preset, in CMakePresets.json). With quiet_build=1
# the build says one line on standard error when it compiles anything, and shows its output only when
# it fails; otherwise it prints its progress.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tool=$(basename "$0")
source "$repo/scripts/packages.sh"

# Debian packages, by a file each one installs.
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [ninja-build]=/usr/bin/ninja
  [g++]=/usr/bin/g++
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [libedit-dev]=/usr/include/histedit.h
  [libncurses-dev]=/usr/include/term.h
  [libicu-dev]=/usr/include/unicode/uchar.h
)
install_packages "the native build" wanted

jobs=$(nproc 2>/dev/null || echo 2)
if [ "${quiet_build:-0}" = 1 ]; then
  build_log="$repo/build/build.log"
  mkdir -p "$repo/build"
  announced=0
  if [ ! -f "$repo/build/CMakeCache.txt" ]; then
    say "building build/ for the first time, a minute or two (its output goes to build/build.log)" >&2
    announced=1
  fi
  # Copies the build's output to its log, and says once that it compiles, at the first line that does.
  log_build() {
    local line
    while IFS= read -r line || [ -n "$line" ]; do
      printf '%s\n' "$line"
      if [ "$announced" = 0 ] && [[ "$line" == *"Building "* || "$line" == *"Linking "* ]]; then
        say "building build/ (its output goes to build/build.log)" >&2
        announced=1
      fi
    done >"$build_log"
  }
  if ! (cd "$repo" && cmake --preset native && cmake --build --preset native -j "$jobs") 2>&1 | log_build; then
    cat "$build_log" >&2
    fail "the build in build/ failed; its output is above, and in build/build.log"
  fi
else
  (cd "$repo" && cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs")
fi
