# The start of a small project of its own, in WORK_DIR/repo, for one of this repository's top-level
# commands: the command, the scripts it sources and CMakePresets.json, as they are here, and the head
# of a CMakeLists.txt whose programs go to build/bin/. The script that includes this adds the
# project's programs (stand-ins written by write_stand_in) to it.
#
#   include(small_project.cmake) after -DSOURCE_DIR=... -DWORK_DIR=..., then start_small_project(run-demo)
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
require_arguments(SOURCE_DIR WORK_DIR)

macro(start_small_project command)
  set(repo ${WORK_DIR}/repo)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${repo}/scripts)
  file(COPY ${SOURCE_DIR}/${command} ${SOURCE_DIR}/CMakePresets.json DESTINATION ${repo})
  file(COPY ${SOURCE_DIR}/scripts/native-setup.sh ${SOURCE_DIR}/scripts/packages.sh DESTINATION ${repo}/scripts)
  file(WRITE ${repo}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.20)\nproject(Small LANGUAGES CXX)\n"
       "set(CMAKE_RUNTIME_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/bin)\n")
endmacro()

# Writes FILE, the source of a stand-in program that prints WORD (a C string expression), then its
# arguments, each after a space, and a line feed.
function(write_stand_in file word)
  file(WRITE ${file}
       "#include <cstdio>\nint main(int argc, char** argv) {\n  std::printf(${word});\n"
       "  for (int i = 1; i < argc; ++i) std::printf(\" %s\", argv[i]);\n  std::printf(\"\\n\");\n}\n")
endfunction()

# Fails, naming WHAT, unless build/build.log holds a build's output: the quiet build of ./run-demo and
# ./run-bench keeps it there rather than on standard output.
function(expect_build_in_log what)
  set(log "")
  if(EXISTS ${repo}/build/build.log)
    file(READ ${repo}/build/build.log log)
  endif()
  if(NOT log MATCHES "Building CXX object" OR NOT log MATCHES "Linking CXX executable")
    fail("${what}: build/build.log does not hold the build's output:\n${log}")
  endif()
endfunction()
