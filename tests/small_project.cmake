# The start of a small project of its own, in WORK_DIR/repo, for one of this repository's top-level
# commands: the command, the scripts it sources and CMakePresets.json, as they are here. The script
# that includes this writes the project's CMakeLists.txt and sources.
#
#   include(small_project.cmake) after -DSOURCE_DIR=... -DWORK_DIR=..., then start_small_project(run-demo)
cmake_minimum_required(VERSION 3.20)

foreach(required SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${required})
    get_filename_component(_script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
    message(FATAL_ERROR "${_script} needs -D${required}=...")
  endif()
endforeach()

macro(start_small_project command)
  set(repo ${WORK_DIR}/repo)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${repo}/scripts)
  file(COPY ${SOURCE_DIR}/${command} ${SOURCE_DIR}/CMakePresets.json DESTINATION ${repo})
  file(COPY ${SOURCE_DIR}/scripts/native-setup.sh ${SOURCE_DIR}/scripts/packages.sh DESTINATION ${repo}/scripts)
endmacro()
