#!/usr/bin/env bash
# The native tests under the sanitizers, built with clang: the whole suite under AddressSanitizer with
# UndefinedBehaviorSanitizer in build-asan/, and the tests that run the plug-in's greeting thread under
# ThreadSanitizer in build-tsan/. Installs what a fresh Debian 12 machine lacks. Any sanitizer report
# fails its test, and any failed test fails the script.
#   bash scripts/sanitizers.sh [asan] [tsan]      (both when none is named)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tool=sanitizers
source "$repo/scripts/packages.sh"

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(asan tsan)
for build in "${builds[@]}"; do
  case "$build" in
    asan | tsan) ;;
    *) fail "unknown build \"$build\": asan or tsan" ;;
  esac
done

# Debian packages, by a file each one installs. clang finds its sanitizer runtimes in
# libclang-rt-14-dev, and the reports name their source lines through llvm-14's symbolizer.
# corvane-sim edits its live lines with libedit.
llvm=/usr/lib/llvm-14
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [clang]=/usr/bin/clang++
  [libclang-rt-14-dev]="$llvm/lib/clang/*/lib/linux/libclang_rt.tsan-x86_64.a"
  [llvm-14]=$llvm/bin/llvm-symbolizer
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libedit-dev]=/usr/include/histedit.h
  [libicu-dev]=/usr/include/unicode/uchar.h
)
install_packages "the sanitizer builds" wanted

jobs=$(nproc 2>/dev/null || echo 2)
export PATH="$llvm/bin:$PATH"

# A report stops the program at once with a failing status, so no report can pass as a test's output.
# The slow unwinder on allocation gives leak reports their whole stack, which the suppressions match.
asan_options=(halt_on_error=1 abort_on_error=1 detect_leaks=1 detect_stack_use_after_return=1
  strict_string_checks=1 check_initialization_order=1 strict_init_order=1 fast_unwind_on_malloc=0)
ASAN_OPTIONS=$(IFS=:; echo "${asan_options[*]}")
export ASAN_OPTIONS
export LSAN_OPTIONS=suppressions=$repo/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1

# configure DIR FLAGS RUNTIME: the plug-in module, the host's library and every program get the flags,
# on compiling and on linking, and each must then call into the sanitizer's runtime. The compiler is
# named by its full path: CMake answers any other spelling of a compiler it already has by dropping
# the whole cache, these flags with it.
clang=$llvm/bin/clang++
configure() {
  local dir=$1 flags=$2 runtime=$3
  mkdir -p "$dir"
  cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_COMPILER=$clang" \
    "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$flags" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    fail "cannot configure $dir"
  }
  say "building $dir"
  cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || {
    tail -n 40 "$dir/build.log" >&2
    fail "the build in $dir failed; its log is $dir/build.log"
  }
  local binary
  for binary in Corvane.so libcorvane_simhost.so corvane-sim core_tests plugin_tests sim_tests; do
    nm "$dir/bin/$binary" 2>/dev/null | grep " $runtime" >/dev/null ||
      fail "$dir/bin/$binary is not built with the sanitizer: it calls nothing named $runtime*"
  done
}

# How many tests of DIR a CTest name expression selects.
selected() {
  ctest --test-dir "$1" -N -R "$2" | sed -n 's/^Total Tests: \([0-9]*\)$/\1/p'
}

summary=()
status=0

# run_tests NAME DIR [REGEX]: runs the tests, in parallel, and notes how many ran clean.
run_tests() {
  local name=$1 dir=$2 regex=${3:-.}
  local total
  total=$(selected "$dir" "$regex")
  [ "${total:-0}" -gt 0 ] || fail "$name: no test matches \"$regex\" in $dir"
  say "$name: running $total tests in $dir"
  local log="$dir/ctest.log"
  if ctest --test-dir "$dir" -R "$regex" --no-tests=error -j "$jobs" --timeout 300 --output-on-failure \
    </dev/null 2>&1 | tee "$log"; then
    summary+=("$name: $total of $total tests ran clean")
  else
    local failed
    failed=$(sed -n 's/.* \([0-9]*\) tests failed out of [0-9]*$/\1/p' "$log")
    summary+=("$name: ${failed:-some} of $total tests failed, $((total - ${failed:-0})) ran clean (log: $log)")
    status=1
  fi
}

for build in "${builds[@]}"; do
  case "$build" in
    asan)
      dir="$repo/build-asan"
      configure "$dir" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
        __asan_
      run_tests "AddressSanitizer + UndefinedBehaviorSanitizer" "$dir"
      ;;
    tsan)
      dir="$repo/build-tsan"
      configure "$dir" "-fsanitize=thread -fno-omit-frame-pointer" __tsan_
      # The tests that run threads on the simulated clock: the loaded module's tests, the host's own
      # with their sleepers, and every run of corvane-sim, whose sessions start the plug-in. Each part
      # must select a test, so that a renamed test cannot drop out of this run unseen.
      threaded=('^LoadedPlugin\.' '^Host(Reset|Clock|Loader)\.' '^sim\.example\.' '^sim\.cli\.')
      for part in "${threaded[@]}"; do
        [ "$(selected "$dir" "$part")" -gt 0 ] || fail "ThreadSanitizer: no test matches \"$part\" in $dir"
      done
      regex=$(IFS='|'; echo "${threaded[*]}")
      run_tests "ThreadSanitizer" "$dir" "$regex"
      ;;
  esac
done

echo
for line in "${summary[@]}"; do say "$line"; done
exit "$status"
