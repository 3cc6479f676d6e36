# Checks the desktop entry against its AppStream metadata and the menu rules: the entry is
# named after the metadata's ID and is its launchable, has exactly one main category (the
# menus show a program once under each), and desktop-file-validate, where installed (package
# desktop-file-utils), has nothing to say about it, not even a hint.
#   -DENTRY=<the .desktop file> -DMETAINFO=<the .metainfo.xml file>
cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(READ ${METAINFO} metainfo)
if(NOT metainfo MATCHES "<id>([^<]+)</id>")
  fail("${METAINFO} has no <id>")
endif()
set(id ${CMAKE_MATCH_1})
get_filename_component(entry_name ${ENTRY} NAME)
if(NOT entry_name STREQUAL "${id}.desktop")
  fail("the desktop entry is named ${entry_name}, the AppStream ID is ${id}")
endif()
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">([^<]+)</launchable>")
  fail("${METAINFO} names no launchable desktop entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL entry_name)
  fail("the metadata launches ${CMAKE_MATCH_1}, the entry is ${entry_name}")
endif()

# The main categories of the desktop menu specification.
set(main AudioVideo Audio Video Development Education Game Graphics Network Office Science
    Settings System Utility)
file(READ ${ENTRY} entry)
string(REGEX MATCHALL "(^|\n)Categories=" lines "${entry}")
list(LENGTH lines lines)
if(NOT lines EQUAL 1)
  fail("expected one Categories line in ${entry_name}, found ${lines}")
endif()
string(REGEX MATCH "(^|\n)Categories=([^\n]*)" categories "${entry}")
set(categories "${CMAKE_MATCH_2}")
string(REPLACE ";" " " words "${categories}")
separate_arguments(words)
set(found "")
foreach(c ${words})
  if(c IN_LIST main)
    list(APPEND found ${c})
  endif()
endforeach()
list(LENGTH found count)
if(NOT count EQUAL 1)
  string(JOIN " " shown ${found})
  fail("the desktop entry holds ${count} main categories (${shown}); one is wanted")
endif()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${ENTRY} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  if(NOT code EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    fail("desktop-file-validate (exit ${code}):\n${out}${err}")
  endif()
else()
  message("desktop-file-validate is missing (package desktop-file-utils): not run")
endif()
