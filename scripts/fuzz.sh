#!/usr/bin/env bash
# The fuzz targets for a fixed time each: installs what a fresh Debian 12 machine lacks (clang 14 and
# its libFuzzer and sanitizer runtimes), builds build-fuzz/ with clang and CORVANE_FUZZ=ON, and runs
#   plugin_fuzz  the plug-in through the simulated host, from fuzz/corpus/plugin/, SECONDS (60);
#   script_fuzz  corvane-sim's script reader, from examples/, a third of that (20).
# Each works in a temporary copy of its seeds, so the committed corpus is never written. Any finding,
# crash or sanitizer report fails the run; its input is kept in build-fuzz/findings/.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-fuzz"
plugin_seconds=${1:-60}
[[ "$plugin_seconds" =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
}
script_seconds=$(((plugin_seconds + 2) / 3))

tool=fuzz
source "$repo/scripts/packages.sh"

# Debian packages, by a file each one installs (a pattern, where the folder is named for clang's exact
# version). libclang-rt-14-dev holds libFuzzer and the sanitizer runtimes, which clang-14 only
# recommends; llvm-14 has the symbolizer that puts file names and lines in the reports. Configuring
# the tree looks for corvane-sim's line editor, libedit, though the targets do not use it.
runtimes='/usr/lib/llvm-14/lib/clang/*/lib/linux'
declare -A wanted=(
  [cmake]=/usr/bin/cmake
  [make]=/usr/bin/make
  [clang-14]=/usr/bin/clang++-14
  [libclang-rt-14-dev]="$runtimes/libclang_rt.fuzzer-x86_64.a"
  [llvm-14]=/usr/lib/llvm-14/bin/llvm-symbolizer
  [libedit-dev]=/usr/include/histedit.h
)
install_packages "the fuzz targets" wanted
for runtime in fuzzer asan ubsan_standalone; do
  present "$runtimes/libclang_rt.$runtime-x86_64.a" ||
    fail "clang's $runtime runtime is still missing ($runtimes); the fuzz targets cannot be linked."
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
# The whole tree, not only the two targets run here: a target that stops compiling fails this script.
cmake --build "$build" -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

# run NAME SECONDS CORPUS [SEED_DIR...]: fuzzes into CORPUS, a working copy; seed folders after it are
# only read.
status=0
run() {
  local name=$1 seconds=$2
  shift 2
  local log="$work/$name.log"
  say "$name: ${seconds} s"
  local code=0
  # An input that runs longer than this is a hang, and a finding.
  "$build/bin/$name" "$@" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" >"$log" 2>&1 || code=$?
  local done_line
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" || true)
  if [ "$code" -ne 0 ] || [ -z "$done_line" ]; then
    tail -n 60 "$log" >&2
    say "$name: FAILED (exit $code); the input is in $findings/" >&2
    status=1
    return
  fi
  say "$name: $done_line, $(awk '/^stat::new_units_added/ {print $2}' "$log") new inputs, no findings"
}

mkdir -p "$work/plugin" "$work/script"
cp "$repo"/fuzz/corpus/plugin/* "$work/plugin/"
run plugin_fuzz "$plugin_seconds" "$work/plugin"
# The examples folder as it is: the expected outputs beside the scripts read as scripts that are refused.
run script_fuzz "$script_seconds" "$work/script" "$repo/examples"
exit "$status"
