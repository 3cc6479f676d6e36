# The Debian package is the same, byte for byte, however often it is made from one build:
# cpack runs twice, the second time later, and the two packages are compared; a third run
# under umask 077 gives a package whose files and folders have the same modes. Each member
# of both archives carries the changelog's date and root as its owner, the data archive
# lists its members sorted, and, in a build that maps its paths out, no file holds the
# source or build folder's path. (Two builds in different folders are compared by
# scripts/check-reproducible-deb.sh: too slow for the test suite.)
#   -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> -DSCRATCH=<scratch folder>
#   -DCPACK=<cpack> -DEPOCH=<the changelog's date in seconds>
#   -DMAPS_PATHS=<ON when the build maps the source and build folders out of its files>
cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  cmake_parse_arguments(R "" "OUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    fail("${R_COMMAND} failed (${code}):\n${out}\n${err}")
  endif()
  if(R_OUT)
    set(${R_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/one ${SCRATCH}/two ${SCRATCH}/three ${SCRATCH}/root)
# The builder's own SOURCE_DATE_EPOCH would hide what the package sets itself.
unset(ENV{SOURCE_DATE_EPOCH})
# One and two as the target deb makes the package (umask 022), the second one later; three
# by a plain cpack under a umask that keeps everything private.
foreach(run one:022 two:022 three:077)
  string(REPLACE ":" ";" run ${run})
  list(GET run 0 name)
  list(GET run 1 mask)
  run(COMMAND sh -c "umask ${mask} && exec \"$0\" \"$@\"" ${CPACK} -G DEB -B ${SCRATCH}/${name}
              --config ${BUILD_DIR}/CPackConfig.cmake)
  file(GLOB deb ${SCRATCH}/${name}/*.deb)
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    fail("expected one .deb in ${SCRATCH}/${name}: ${deb}")
  endif()
  set(${name} ${deb})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${one} ${two} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  fail("two packages from the same build differ: ${one} ${two}")
endif()
# Under any umask the files and folders in the package have the same modes.
foreach(deb one three)
  run(COMMAND sh -c "dpkg-deb --fsys-tarfile \"$0\" | tar -tv --full-time --numeric-owner"
              ${${deb}} OUT listing_${deb})
endforeach()
if(NOT listing_one STREQUAL listing_three)
  fail("the umask of the builder shows in the package:\n${listing_one}\n--- umask 077:\n"
       "${listing_three}")
endif()

# The members of the outer archive (ar) carry the date too: its listing shows them.
run(COMMAND ar tv ${one} OUT members)
execute_process(COMMAND date -u -d @${EPOCH} "+%b %e %H:%M %Y" OUTPUT_VARIABLE expected_ar
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCHALL "[^\n]+" lines "${members}")
foreach(line ${lines})
  if(NOT line MATCHES "^rw-r--r-- 0/0 +[0-9]+ ${expected_ar} ")
    fail("the member of ${one} is not root's, dated ${expected_ar}: ${line}")
  endif()
endforeach()

# Both inner archives: owner root, the changelog's date, sorted names.
execute_process(COMMAND date -u -d @${EPOCH} "+%Y-%m-%d %H:%M:%S" OUTPUT_VARIABLE expected
                OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(part control fsys)
  if(part STREQUAL control)
    run(COMMAND sh -c "dpkg-deb --ctrl-tarfile \"$0\" | tar -tv --full-time --numeric-owner"
                ${one} OUT listing)
  else()
    run(COMMAND sh -c "dpkg-deb --fsys-tarfile \"$0\" | tar -tv --full-time --numeric-owner"
                ${one} OUT listing)
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names "")
  foreach(line ${lines})
    if(NOT line MATCHES "^[-dl][rwx-]+ 0/0 +[0-9]+ ${expected} (.*)$")
      fail("the ${part} member is not root's, dated ${expected}: ${line}")
    endif()
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  set(sorted ${names})
  list(SORT sorted)
  if(part STREQUAL fsys AND NOT names STREQUAL sorted)
    fail("the data archive's members are not sorted:\n${listing}")
  endif()
endforeach()

# No path of the machine that built it, where the build maps its paths out (Debian's flags;
# a sanitizer build keeps them for its reports).
run(COMMAND dpkg -x ${one} ${SCRATCH}/root)
if(NOT MAPS_PATHS)
  set(SOURCE_DIR "")
  set(BUILD_DIR "")
endif()
foreach(folder ${SOURCE_DIR} ${BUILD_DIR})
  execute_process(COMMAND grep -r -l -F ${folder} ${SCRATCH}/root OUTPUT_VARIABLE holding)
  if(holding)
    fail("files of the package hold the path ${folder}:\n${holding}")
  endif()
endforeach()
message(STATUS "Same package twice: ${one}")
