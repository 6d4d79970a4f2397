# Lists CTest's tests in BUILD_DIR and fails on a name that carries a parameter's printed value
# (GoogleTest's "# GetParam() = ..." or an object's bytes): such a name changes from build to build.
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE _status OUTPUT_VARIABLE _list
                ERROR_VARIABLE _err)
if(NOT _status EQUAL 0 OR NOT _list MATCHES "Total Tests: [1-9]")
  message(FATAL_ERROR "ctest -N in ${BUILD_DIR} did not list the tests (status ${_status}):\n${_list}${_err}")
endif()
string(REPLACE "\n" ";" _lines "${_list}")
set(_bad "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "GetParam|TypeParam|-byte object <")
    string(APPEND _bad "${_line}\n")
  endif()
endforeach()
if(NOT _bad STREQUAL "")
  message(FATAL_ERROR "these test names carry a parameter's value; name the rows instead:\n${_bad}")
endif()
