# Sourced by the top-level commands: installs what a fresh Debian machine lacks for the native build,
# then configures and builds it in build/ (the native preset, in CMakePresets.json).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tool=setup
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
)
install_packages "the native build" wanted

jobs=$(nproc 2>/dev/null || echo 2)
(cd "$repo" && cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs")
