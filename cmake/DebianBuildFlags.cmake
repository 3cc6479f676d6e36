# Debian's compiler and linker flags (dpkg-buildflags), so that what the package holds is
# built as Debian builds its own packages: stack protector, fortified calls, format checks,
# read-only relocations bound at start, and source paths kept out of the programs.
#
# On by default on Linux where dpkg-buildflags is found (package dpkg-dev), off for the
# sanitizer and fuzzing builds, whose instrumentation the fortified calls would hide.
# DEB_BUILD_MAINT_OPTIONS from the environment is honoured; without it every hardening
# feature is asked for (hardening=+all), as Debian's packaging guidelines recommend.
# The flags are for what the package holds: the programs and their libraries (the top
# folder adds them to src/). Tests and benchmarks keep the plain flags (they link the
# hardened libraries, so what they test is what ships).

find_program(TIDRO_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
set(default OFF)
if(TIDRO_DPKG_BUILDFLAGS_PROGRAM AND NOT WIN32 AND NOT TIDRO_SANITIZE AND NOT TIDRO_TSAN
   AND NOT TIDRO_FUZZ)
  set(default ON)
endif()
option(TIDRO_DPKG_BUILDFLAGS "Build with Debian's flags from dpkg-buildflags" ${default})
unset(default)

if(TIDRO_DPKG_BUILDFLAGS)
  if(NOT TIDRO_DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "TIDRO_DPKG_BUILDFLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  set(options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  if(options STREQUAL "")
    set(options "hardening=+all")
  endif()
  function(tidro_dpkg_flag name out)
    # Run in the source folder: the path it maps away (-ffile-prefix-map) is the current one.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options}
                            ${TIDRO_DPKG_BUILDFLAGS_PROGRAM} --get ${name}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed (${code})")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
  endfunction()
  tidro_dpkg_flag(CPPFLAGS cppflags)
  tidro_dpkg_flag(CXXFLAGS cxxflags)
  tidro_dpkg_flag(LDFLAGS ldflags)
  # The build folder is mapped as well (generated sources, the compiler's working folder),
  # so that two builds in different folders give the same programs. It comes last: where
  # the build folder lies inside the sources, its own mapping is the one taken.
  # Optimisation and debug information stay the build type's (-O and -g are left out).
  separate_arguments(words UNIX_COMMAND "${cppflags} ${cxxflags}")
  list(FILTER words EXCLUDE REGEX "^-(O.*|g.*)$")
  list(APPEND words -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  set(TIDRO_DPKG_COMPILE_OPTIONS ${words})
  separate_arguments(TIDRO_DPKG_LINK_OPTIONS UNIX_COMMAND "${ldflags}")
  list(JOIN TIDRO_DPKG_COMPILE_OPTIONS " " shown)
  list(JOIN TIDRO_DPKG_LINK_OPTIONS " " shown_link)
  message(STATUS "dpkg-buildflags (${options}): ${shown}; ${shown_link}")
  unset(words)
  unset(shown)
  unset(shown_link)
  unset(options)
  unset(cppflags)
  unset(cxxflags)
  unset(ldflags)
endif()
