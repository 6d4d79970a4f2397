# Lists CTest's tests in BUILD_DIR and fails on a name that carries a parameter's printed value
# (GoogleTest's "# GetParam() = ..." or an object's bytes): such a name changes from build to build.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/test_helpers.cmake)
require_arguments(CTEST BUILD_DIR)

must_run(IN ${BUILD_DIR} ${CTEST} -N)
if(NOT output MATCHES "Total Tests: [1-9]")
  fail("ctest -N in ${BUILD_DIR} did not list the tests:\n${output}${errors}")
endif()
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  if(line MATCHES "GetParam|TypeParam|-byte object <")
    fail("this test name carries a parameter's value; name the rows instead: ${line}")
  endif()
endforeach()
finish_checks("CTest's names in ${BUILD_DIR}")
