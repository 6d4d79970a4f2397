# ./run-bench as its user meets it, on a small project of its own in WORK_DIR/repo: this repository's
# run-bench, scripts/ and CMakePresets.json, a CMakeLists.txt whose two stand-in benchmarks print their
# names and arguments, the first after a benchmark of nothing reported as the real ones report it
# (bench/collector.h), and a stand-in build-windows/. It builds with the build's output in
# build/build.log, not on standard output, which is the benchmarks' alone; it passes its arguments to
# both benchmarks, then says what it knows of the Windows test build's Corvane.sf: not built; its
# sizes, stripped and as linked, grouped by thousands, with the tree's build type and compiler; and
# when the sources are newer.
# Its table is in colour at a terminal whose type has colours, and not in a file, with NO_COLOR or at a
# type without colours.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P run_bench.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/small_project.cmake)

start_small_project(run-bench)
file(APPEND ${repo}/CMakeLists.txt
     "find_package(benchmark REQUIRED)\n"
     # corvane-sim's colour rule, with the one call to terminfo it makes.
     "add_executable(corvane_bench table.cpp ${SOURCE_DIR}/sim/color.cpp ${SOURCE_DIR}/sim/platform_posix.cpp)\n"
     "target_include_directories(corvane_bench PRIVATE ${SOURCE_DIR}/bench ${SOURCE_DIR}/sim)\n"
     "target_link_libraries(corvane_bench PRIVATE benchmark::benchmark tinfo)\n"
     "add_executable(corvane_session_bench bench.cpp)\n"
     "target_compile_definitions(corvane_session_bench PRIVATE NAME=\"corvane_session_bench\")\n")
write_stand_in(${repo}/bench.cpp NAME)
file(WRITE ${repo}/table.cpp [=[
#include <cstdio>
#include <string>
#include <vector>

#include "collector.h"

static void nothing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  benchmark::RegisterBenchmark("nothing", nothing);
  Collector collector;
  if (!runBenchmarks(argc, argv, collector)) return 1;
  std::printf("corvane_bench");
  for (const std::string& argument : arguments) std::printf(" %s", argument.c_str());
  std::printf("\n");
}
]=])
string(ASCII 27 escape)
# The sources whose change makes the Windows build out of date, older than it to begin with.
file(WRITE ${repo}/plugin/tally.cpp "")
file(WRITE ${repo}/simhost/simhost.cpp "")
must_run(touch -d "2000-01-01" ${repo}/plugin/tally.cpp ${repo}/simhost/simhost.cpp ${repo}/CMakeLists.txt)

set(benches "corvane_bench --benchmark_min_time=0.01\ncorvane_session_bench --benchmark_min_time=0.01\n\n")
# Runs ./run-bench --benchmark_min_time=0.01; its standard output must begin with the first
# benchmark's table and end with the benchmarks' lines and then WANT, and hold nothing of the build,
# whose output goes to build/build.log.
# Its output goes to a variable, not a terminal: it holds no escape code.
function(run_bench what want)
  run(IN ${repo} ./run-bench --benchmark_min_time=0.01)
  set(tail "${benches}${want}")
  begins_and_ends("${output}" "" "${tail}" out_has_tail)
  if(NOT status EQUAL 0 OR NOT out_has_tail OR NOT output MATCHES "^-+\nBenchmark ")
    fail("${what}: exit status ${status}; its output does not begin with the table of the benchmark "
         "of nothing and end with\n\"${tail}\"\n  but is\n\"${output}\"\n  its error: \"${errors}\"")
  endif()
  if("${output}${errors}" MATCHES "${escape}")
    fail("${what}: an escape code where the output is not a terminal:\n${output}${errors}")
  endif()
endfunction()

run_bench("no Windows build"
          "Corvane.sf, the Windows test build: not built; bash scripts/test-windows.sh builds it in build-windows/\n")
# The first run built the project: its progress is in the log, and on standard error the one line
# that says so.
expect_build_in_log("the first build")

# The Windows tree: its cache, the compiler CMake found for it, the module stripped and as linked.
set(windows ${repo}/build-windows)
file(WRITE ${windows}/CMakeCache.txt "CMAKE_BUILD_TYPE:STRING=Release\n")
# Its second line comes late, as a busy machine may write it, after a reader of the first could be gone.
file(WRITE ${WORK_DIR}/fake-g++
     "#!/bin/sh\necho 'i686-w64-mingw32-g++ (GCC) 12-posix'\nsleep 0.2\necho 'Copyright'\n")
file(CHMOD ${WORK_DIR}/fake-g++ PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${windows}/CMakeFiles/3.25.1/CMakeCXXCompiler.cmake
     "set(CMAKE_CXX_COMPILER \"${WORK_DIR}/fake-g++\")\nset(CMAKE_CXX_COMPILER_ARG1 \"\")\n")
function(write_bytes file count)
  string(REPEAT "x" ${count} bytes)
  file(WRITE ${file} "${bytes}")
endfunction()
write_bytes(${windows}/bin/Corvane.sf 262158)
write_bytes(${windows}/linked/Corvane.sf 1234567)
set(heading "Corvane.sf, the Windows test build in build-windows/ (Release, i686-w64-mingw32-g++ (GCC) 12-posix):\n")
run_bench("stripped and as linked"
          "${heading}    262,158 bytes stripped   bin/Corvane.sf\n  1,234,567 bytes as linked  linked/Corvane.sf\n")

# A build that is not Release keeps no linked copy; a source changed since makes the module out of date.
file(REMOVE ${windows}/linked/Corvane.sf)
must_run(touch -d "2030-01-01" ${repo}/simhost/simhost.cpp)
run_bench("not stripped, older than a source"
          "${heading}    262,158 bytes            bin/Corvane.sf, not stripped\n  (older than simhost/simhost.cpp: bash scripts/test-windows.sh builds it again)\n")

# A tree whose compiler CMake has not recorded says so.
file(REMOVE_RECURSE ${windows}/CMakeFiles)
run_bench("no compiler recorded"
          "Corvane.sf, the Windows test build in build-windows/ (Release, compiler unknown):\n    262,158 bytes            bin/Corvane.sf, not stripped\n  (older than simhost/simhost.cpp: bash scripts/test-windows.sh builds it again)\n")

# At a terminal (script(1) gives it one): the table in colour where the terminal's type has colours
# (xterm: the 8 basic ones), and none with NO_COLOR or at a type without (a VT100, by terminfo).
find_program(script script)
if(NOT script)
  fail("no script(1) to run ./run-bench at a terminal (Debian: bsdutils)")
else()
  foreach(setting "xterm;;colour" "xterm;1;none" "vt100;;none")
    list(GET setting 0 term)
    list(GET setting 1 no_color)
    list(GET setting 2 wanted)
    set(what "at a terminal, TERM=${term} NO_COLOR=\"${no_color}\"")
    run(IN ${repo} ${CMAKE_COMMAND} -E env --unset=COLORTERM TERM=${term} NO_COLOR=${no_color}
        ${script} -qec "./run-bench --benchmark_min_time=0.01" /dev/null)
    if(NOT status EQUAL 0)
      fail("${what}: exit status ${status}:\n${output}${errors}")
    elseif(wanted STREQUAL "colour" AND NOT output MATCHES "${escape}\\[")
      fail("${what}: the table is not in colour:\n${output}")
    elseif(wanted STREQUAL "none" AND output MATCHES "${escape}")
      fail("${what}: an escape code:\n${output}")
    endif()
  endforeach()
endif()

finish_checks(./run-bench)
