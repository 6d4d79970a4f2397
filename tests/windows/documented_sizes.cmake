# The sizes of Corvane.sf that docs/windows.md gives, stripped and as linked, against the files this
# build made. The document gives them rounded, and says to what: a figure is right while the file's
# size rounds to it, so a change of the module that moves it past the figure fails here until the
# document says the new one.
#
#   cmake -DDOC=docs/windows.md -DMODULE=bin/Corvane.sf -DLINKED=linked/Corvane.sf -P documented_sizes.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../test_helpers.cmake)
require_arguments(DOC MODULE LINKED)

# The paragraph may wrap anywhere: its lines are read as one.
file(READ ${DOC} text)
string(REGEX REPLACE "[ \n]+" " " text "${text}")

# A figure as the document writes it, its digits grouped by commas, as a number.
function(documented_figure pattern out)
  set(${out} "" PARENT_SCOPE)
  if(NOT text MATCHES "${pattern}")
    fail("${DOC} gives no figure where it should say \"${pattern}\"")
    return()
  endif()
  string(REPLACE "," "" number "${CMAKE_MATCH_1}")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

documented_figure("Both figures are to the nearest ([0-9,]+) bytes" step)
documented_figure("stripped as it is built: about ([0-9,]+) bytes" stripped)
documented_figure("The module as linked, in `build-windows/linked/`, is about ([0-9,]+) bytes" linked)

# The figure's file, whose size must round to it.
function(check_size what figure file)
  if(step STREQUAL "" OR figure STREQUAL "")
    return()  # a figure not found, noted already
  endif()
  file(SIZE ${file} size)
  math(EXPR rounded "(${size} + ${step} / 2) / ${step} * ${step}")
  if(NOT rounded EQUAL figure)
    fail("${DOC} gives Corvane.sf ${what} as about ${figure} bytes; ${file} is ${size}, about ${rounded}")
  endif()
endfunction()
check_size(stripped "${stripped}" ${MODULE})
check_size("as linked" "${linked}" ${LINKED})

finish_checks("the sizes ${DOC} gives")
