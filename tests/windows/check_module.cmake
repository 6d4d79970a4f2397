# Checks the built plug-in module as the game's loader will meet it: a 32-bit PE DLL for i386 that
# imports nothing but system DLLs and the host's, exports nothing, and whose entry point is the
# runtime's DLL start-up, which runs the static initialisers and then our DllMain.
#
#   cmake -DMODULE=Corvane.sf -DOBJDUMP=i686-w64-mingw32-objdump -DNM=i686-w64-mingw32-nm
#         -DHOST_DLL=corvane-simhost.dll [-DLINKED=linked/Corvane.sf -DOBJCOPY=...] -P check_module.cmake
#
# It reads the symbol table. A stripped MODULE has none: LINKED is then the module as linked, before
# stripping, whose symbols are read once it is shown to hold the same image as MODULE.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../test_helpers.cmake)
require_arguments(MODULE OBJDUMP NM HOST_DLL)

must_run(${OBJDUMP} -f -p ${MODULE})
set(headers "${output}")

# Where the symbols come from: MODULE itself, or the module as linked when MODULE is its stripped copy.
set(symbol_source ${MODULE})
if(DEFINED LINKED)
  require_arguments(OBJCOPY)
  run(${NM} ${MODULE})
  if(NOT errors MATCHES "no symbols")
    fail("is not stripped: it still has a symbol table")
  endif()
  # Stripping rewrites the headers' time stamp and drops the symbols and the debug sections; what the
  # loader maps, the sections and the entry point, must be untouched.
  must_run(${OBJDUMP} -f -p ${LINKED})
  set(linked_headers "${output}")
  foreach(field ImageBase AddressOfEntryPoint)
    string(REGEX MATCH "${field}[ \t]+[0-9a-fA-F]+" shipped_value "${headers}")
    string(REGEX MATCH "${field}[ \t]+[0-9a-fA-F]+" linked_value "${linked_headers}")
    if(shipped_value STREQUAL "" OR NOT shipped_value STREQUAL linked_value)
      fail("${field} differs from the module as linked: \"${shipped_value}\", \"${linked_value}\"")
    endif()
  endforeach()
  set(images "")
  foreach(file ${MODULE} ${LINKED})
    string(MD5 key "${file}")
    set(image ${LINKED}.${key}.image)
    must_run(${OBJCOPY} -O binary ${file} ${image})
    file(SHA256 ${image} image_hash)
    file(REMOVE ${image})
    list(APPEND images ${image_hash})
  endforeach()
  list(GET images 0 shipped_image)
  list(GET images 1 linked_image)
  if(NOT shipped_image STREQUAL linked_image)
    fail("its sections differ from those of the module as linked, ${LINKED}")
  endif()
  set(symbol_source ${LINKED})
endif()

# The machine and the kind of image.
if(NOT headers MATCHES "file format pei-i386")
  fail("not a PE image for i386")
endif()
if(NOT headers MATCHES "architecture: i386,")
  fail("machine is not i386")
endif()
if(NOT headers MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
  fail("optional header is not PE32")
endif()
if(NOT headers MATCHES "Characteristics 0x[0-9a-f]+\n([ \t]+[^\n]*\n)*[ \t]+DLL\n")
  fail("image is not marked as a DLL")
endif()

# Imports: the system's C runtime and kernel, and the host. Any mingw runtime DLL here (libstdc++,
# libgcc, libwinpthread) would be missing from the game's folder.
set(allowed_imports kernel32.dll msvcrt.dll)
string(TOLOWER "${HOST_DLL}" host_import)
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${headers}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports "${dll}")
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST allowed_imports AND NOT dll_lower STREQUAL host_import)
    fail("imports ${dll}, which is neither a system DLL nor the host's")
  endif()
endforeach()
string(TOLOWER "${imports}" imports_lower)
if(NOT host_import IN_LIST imports_lower)
  fail("does not import the host's classes from ${HOST_DLL}")
endif()

# Exports: none. The loader reaches the module through its entry point alone; a module that exported
# its symbols would export the runtime's linked into it too.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]*\n)*" export_block "${headers}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" exports "${export_block}")
list(LENGTH exports export_count)
if(export_count GREATER 0)
  list(GET exports 0 first_export)
  string(STRIP "${first_export}" first_export)
  fail("exports ${export_count} names (${first_export}, ...), where it should export none")
endif()

# The entry point. mingw's DllMainCRTStartup is what the loader calls; it runs the static
# initialisers (hostApi among them) and then DllMain. A module without a DllMain of its own gets the
# runtime's stand-in, which only returns TRUE: the plug-in would load and never attach.
string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" _ "${headers}")
set(image_base "${CMAKE_MATCH_1}")
string(REGEX MATCH "AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)" _ "${headers}")
set(entry_rva "${CMAKE_MATCH_1}")
if(image_base STREQUAL "" OR entry_rva STREQUAL "")
  fail("no ImageBase or AddressOfEntryPoint in the headers")
else()
  math(EXPR entry_address "0x${image_base} + 0x${entry_rva}" OUTPUT_FORMAT HEXADECIMAL)

  must_run(${NM} ${symbol_source})
  set(symbols "${output}")
  string(REGEX MATCH "([0-9a-f]+) T _DllMainCRTStartup@12\n" _ "${symbols}")
  set(startup_address "${CMAKE_MATCH_1}")
  if(startup_address STREQUAL "")
    fail("no _DllMainCRTStartup@12 in the symbol table (stripped?)")
  else()
    math(EXPR startup_address "0x${startup_address}" OUTPUT_FORMAT HEXADECIMAL)
    if(NOT entry_address STREQUAL startup_address)
      fail("the entry point ${entry_address} is not DllMainCRTStartup (${startup_address})")
    endif()
  endif()
  if(NOT symbols MATCHES "[0-9a-f]+ T _DllMain@12\n")
    fail("no DllMain with C linkage and WINAPI (_DllMain@12)")
  endif()

  must_run(${OBJDUMP} -d --disassemble=___DllMainCRTStartup ${symbol_source})
  if(NOT output MATCHES "call +[0-9a-f]+ <_DllMain@12>")
    fail("the runtime's DLL start-up does not call DllMain")
  endif()
  # DllMain's own block of the listing: from its label to the blank line after it.
  must_run(${OBJDUMP} -d --disassemble=_DllMain@12 ${symbol_source})
  set(dll_main "")
  string(FIND "${output}" "<_DllMain@12>:" dll_main_start)
  if(NOT dll_main_start EQUAL -1)
    string(SUBSTRING "${output}" ${dll_main_start} -1 dll_main)
    string(FIND "${dll_main}" "\n\n" dll_main_end)
    string(SUBSTRING "${dll_main}" 0 ${dll_main_end} dll_main)
  endif()
  if(NOT dll_main MATCHES "\tcall ")
    fail("DllMain calls nothing: it is the runtime's stand-in, not ours")
  endif()
endif()

file(SIZE ${MODULE} module_bytes)
string(REPLACE ";" ", " import_text "${imports}")
finish_checks(${MODULE})
set(stripped "")
if(DEFINED LINKED)
  set(stripped ", stripped (symbols read from ${LINKED})")
endif()
message(STATUS "${MODULE}: PE32 i386 DLL, ${module_bytes} bytes${stripped}, entry DllMainCRTStartup at "
               "${entry_address}, imports ${import_text}")
