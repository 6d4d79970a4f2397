# The fixtures of corvane-sim's cases that are made, not kept in the tree: lines too long for a file
# of the tree, byte order marks, the live session typed in tests/terminal/live.conversation, the
# conversations made of templates, and a session named in Greek letters. Made once, at configure
# time, into one folder of the build tree, which the cases name as %{fixtures}. The fixtures made of
# built files, which do not exist yet at configure time, are made here too, each by a step that the
# row setting it up runs as the tests run (FIXTURES_SETUP), in the same folder.
include_guard(GLOBAL)

# Makes them in FOLDER. Sets, for the cases, the sub_NAME variables (%{NAME}) that name them, the
# folder's among them.
function(make_sim_fixtures folder)
  set(sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(REMOVE_RECURSE ${folder})
  string(ASCII 239 187 191 byte_order_mark)

  # The send lines of the conversation at the terminal, piped in by the cases whose input is
  # live.session.
  set(live_conversation ${sources}/terminal/live.conversation)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${live_conversation})
  file(STRINGS ${live_conversation} live_lines ENCODING UTF-8 REGEX "^send ")
  list(TRANSFORM live_lines REPLACE "^send " "")
  list(JOIN live_lines "\n" live_lines)
  file(WRITE ${folder}/live.session "${live_lines}\n")

  # The last line plays though no line feed ends it; a byte order mark is skipped before the first
  # line alone; a carriage return inside the first line is a word on it.
  file(WRITE ${folder}/unended.session "start\ntype /Mykills")
  file(WRITE ${folder}/marked.session
       "${byte_order_mark}start\n${byte_order_mark}type /Mykills\ntype /Mykills\n")
  file(WRITE ${folder}/stray-return.session "type hello\rtype /Mykills\r\nstart\ntype /Mykills\n")

  # Lines at the bound of 64 KiB (65536 bytes) and past it.
  # A mark on a later line is part of that line, and counts for its bound.
  string(REPEAT "a" 65533 after_mark)
  file(WRITE ${folder}/late-mark.session "start\n${byte_order_mark}#${after_mark}\n")
  # Line 2 is as long as a line may be, line 3 a byte longer.
  string(REPEAT "a" 65534 longest_comment)
  file(WRITE ${folder}/long-line.session "start\n# ${longest_comment}\n# a${longest_comment}\nstart\n")
  # A byte order mark before the longest first line is no part of it.
  file(WRITE ${folder}/marked-long-line.session "${byte_order_mark}# ${longest_comment}\nstart\n")
  # A first line a byte past its bound that starts with a letter as long as a byte order mark, "€":
  # only the mark stands outside the first line.
  file(WRITE ${folder}/letter-long-line.session "€${longest_comment}\nstart\n")

  # Lines too long to keep in a file of the tree: the longest, of two-byte letters ("Я"), one a byte
  # longer by its last letter, the longest of four-byte letters ("𝐀"), one whose last four-byte letter
  # ("𝐁") takes it a byte past the bound, a pasted one of 70,000 bytes, and one of 40,000 bytes that
  # two yanks make twice as long. Each terminal/*.conversation.in is made a conversation with them,
  # and the first two are piped in as longest-lines.session, the lines of long_lines.conversation.
  string(REPEAT "Я" 32767 letters)
  set(longest_line "# ${letters}")
  set(line_a_byte_longer "#${letters}ж")
  string(REPEAT "𝐀" 16383 wide_letters)
  set(longest_wide_line "#${wide_letters}aaa")
  set(wide_line_past "#${wide_letters}𝐁")
  string(REPEAT "a" 69984 pasted)
  set(pasted_line "# ${pasted}PAST THE BOUND")
  string(REPEAT "b" 39998 half)
  set(half_line "# ${half}")
  file(WRITE ${folder}/longest-lines.session "start\n${longest_line}\n${line_a_byte_longer}\nstart\n")
  file(GLOB_RECURSE templates CONFIGURE_DEPENDS RELATIVE ${sources}/terminal
       ${sources}/terminal/*.conversation.in)
  foreach(template IN LISTS templates)
    string(REGEX REPLACE "\\.in$" "" conversation "${template}")
    configure_file(${sources}/terminal/${template} ${folder}/terminal/${conversation} @ONLY)
  endforeach()

  # Lines of 1000 bytes, which a generator repeats without end: 268167 of them and their line feeds
  # fit in 256 MiB, the next does not.
  string(REPEAT "a" 998 comment)
  set(sub_thousand_byte_comment "# ${comment}" PARENT_SCOPE)

  # Names of any letters and any length, as a user names them: a session in Greek letters, one named
  # by one letter, and a folder "сборка" whose path is past 260 letters (long_folder, made of built
  # files below). The files of plugin_files, below, are in plugin-files/.
  get_filename_component(examples ${sources}/../../examples ABSOLUTE)
  configure_file(${examples}/demo.session ${folder}/Λέξη.session COPYONLY)
  configure_file(${examples}/demo.session ${folder}/a COPYONLY)
  string(REPEAT "a" 60 sixty)
  set(sub_long_folder ${folder}/long-folder/${sixty}/${sixty}/${sixty}/${sixty}/сборка PARENT_SCOPE)
  set(sub_plugin_files ${folder}/plugin-files PARENT_SCOPE)

  set(sub_fixtures ${folder} PARENT_SCOPE)
endfunction()

# Makes the fixture NAME of built files, as the row that sets it up runs, from the build's settings
# (the sub_NAME variables that make_sim_fixtures and the build set):
#   plugin_files  files that name no module, a FIFO, and others that name it: a link to the module
#                 and a copy of it without an extension
#   long_folder   the program, the host's library, the module and the session in Greek letters,
#                 copied into the folder past 260 letters
function(make_built_fixture name)
  if(name STREQUAL "plugin_files")
    set(folder ${sub_plugin_files})
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    # CMake makes no FIFO.
    run(mkfifo ${folder}/Corvane.fifo)
    if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
      fail("${command_line} failed (${status}): ${errors}")
    endif()
    file(CREATE_LINK ${sub_plugin_path} ${folder}/link-${sub_plugin_file} SYMBOLIC)
    file(COPY ${sub_plugin_path} DESTINATION ${folder})
    file(RENAME ${folder}/${sub_plugin_file} ${folder}/Corvane)
  elseif(name STREQUAL "long_folder")
    file(REMOVE_RECURSE ${sub_long_folder})
    file(MAKE_DIRECTORY ${sub_long_folder})
    file(COPY ${sub_sim_path} ${sub_host_path} ${sub_plugin_path} ${sub_fixtures}/Λέξη.session
         DESTINATION ${sub_long_folder})
  else()
    message(FATAL_ERROR "no step of tests/fixtures.cmake makes the fixture ${name}")
  endif()
endfunction()
