# For the test scripts run with cmake -P: stops the script, by its name, when one of the named -D
# arguments was not given.
function(require_arguments)
  foreach(required IN LISTS ARGN)
    if(NOT DEFINED ${required})
      get_filename_component(script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
      message(FATAL_ERROR "${script} needs -D${required}=...")
    endif()
  endforeach()
endfunction()
