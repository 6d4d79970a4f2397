# ./run-demo as its user meets it, on a small project of its own in WORK_DIR/repo: the top-level
# commands and scripts/ of this repository, its CMakePresets.json, and a CMakeLists.txt that makes a
# stand-in corvane-sim which prints its arguments. The first build says so in one line, a second run
# with nothing to build says nothing, a change is built with one line, and a build that fails shows
# its output and fails; standard output is the program's alone throughout.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P run_demo.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/small_project.cmake)

start_small_project(run-demo)
file(APPEND ${repo}/CMakeLists.txt "add_executable(corvane-sim main.cpp)\n")

set(first "run-demo: building build/ for the first time, a minute or two (its output goes to build/build.log)\n")
set(again "run-demo: building build/ (its output goes to build/build.log)\n")
set(failed "run-demo: the build in build/ failed; its output is above, and in build/build.log\n")

# Runs ./run-demo with the arguments and checks its exit status, its standard output and its standard
# error: the whole of it, or (as "A...B") that it begins with A, ends with B, and holds the build's
# error between.
function(run_demo what want_status want_out want_err)
  run(IN ${repo} ./run-demo ${ARGN})
  set(wrong "")
  if(NOT status STREQUAL want_status)
    string(APPEND wrong " exit status ${status}, not ${want_status};")
  endif()
  if(NOT output STREQUAL want_out)
    string(APPEND wrong " standard output not \"${want_out}\";")
  endif()
  string(FIND "${want_err}" "..." ellipsis)
  if(NOT ellipsis EQUAL -1)
    string(SUBSTRING "${want_err}" 0 ${ellipsis} head)
    math(EXPR tail_begin "${ellipsis} + 3")
    string(SUBSTRING "${want_err}" ${tail_begin} -1 tail)
    begins_and_ends("${errors}" "${head}" "${tail}" err_has_ends)
    if(NOT err_has_ends OR NOT errors MATCHES "error: [^\n]*undeclared_name")
      string(APPEND wrong " standard error not \"${head}\", the compiler's error, \"${tail}\";")
    endif()
    # This build links nothing: a line that says so would be an earlier build's, left in the log.
    if(errors MATCHES "Linking")
      string(APPEND wrong " standard error holds an earlier build's output;")
    endif()
  elseif(NOT errors STREQUAL want_err)
    string(APPEND wrong " standard error not \"${want_err}\";")
  endif()
  if(wrong)
    fail("${what}:${wrong}\n    its output: \"${output}\"\n    its error: \"${errors}\"")
  endif()
endfunction()

write_stand_in(${repo}/main.cpp "\"demo\"")
run_demo("the first build" 0 "demo one two\n" "${first}" one two)
expect_build_in_log("the first build")
run_demo("nothing to build" 0 "demo\n" "")
write_stand_in(${repo}/main.cpp "\"changed\"")
run_demo("a change" 0 "changed\n" "${again}")
run_demo("nothing to build after the change" 0 "changed\n" "")
file(WRITE ${repo}/main.cpp "int main() { return undeclared_name; }\n")
run_demo("a build that fails" 1 "" "${again}...${failed}")

finish_checks(./run-demo)
