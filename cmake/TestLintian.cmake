# Builds the Debian package and checks it with lintian: no error and no warning may remain
# (skipped, exit 77, where lintian is missing).
#   -DBUILD_DIR=<build folder> -DSCRATCH=<scratch folder> -DCPACK=<cpack>
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("SKIP: lintian is missing (package lintian)")
  cmake_language(EXIT 77)
endif()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${CPACK} -G DEB -B ${SCRATCH} --config ${BUILD_DIR}/CPackConfig.cmake
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cpack failed (${code}):\n${out}\n${err}")
endif()
file(GLOB debs ${SCRATCH}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${SCRATCH}, found: ${debs}")
endif()

# A warning fails the test as an error does.
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${debs}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings in ${debs} (exit ${code})")
endif()
