# Checks the scheduled clean-up units with systemd-analyze verify (skipped, exit 77, where
# that tool is missing) and that they ask for what the README promises.
#   -DUNITS=<folder of the units> -DCLI=<built tidro-cli> -DSCRATCH=<scratch folder>
find_program(ANALYZE systemd-analyze)
if(NOT ANALYZE)
  message("SKIP: systemd-analyze is missing (package systemd)")
  cmake_language(EXIT 77)
endif()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/units)
# systemd-analyze also reads the machine's other user units, whose sockets lie in the runtime
# folder: one below a long build path would exceed the socket path limit. A short private
# folder of its own keeps their paths valid wherever the build lies.
execute_process(COMMAND mktemp -d /tmp/tidro-units.XXXXXX OUTPUT_VARIABLE runtime
                RESULT_VARIABLE made OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a runtime folder in /tmp")
endif()

set(expect_service "ExecStart=tidro-cli --yes clean --wait\n" "SuccessExitStatus=5\n"
                   "Slice=background.slice\n" "Nice=19\n" "IOSchedulingClass=idle\n"
                   "Type=oneshot\n")
set(expect_timer "OnCalendar=weekly\n" "Persistent=true\n" "WantedBy=timers.target\n")
foreach(unit service timer)
  file(READ ${UNITS}/tidro-clean.${unit} text)
  foreach(line IN LISTS expect_${unit})
    string(FIND "${text}" "${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "tidro-clean.${unit} lacks: ${line}")
    endif()
  endforeach()
  # The installed unit names tidro-cli by its bare name, which systemd finds in /usr/bin or
  # /usr/local/bin; here it is the one just built.
  string(REPLACE "ExecStart=tidro-cli " "ExecStart=${CLI} " text "${text}")
  file(WRITE ${SCRATCH}/units/tidro-clean.${unit} "${text}")
endforeach()
# Only the timer starts the clean-up: the service itself is never enabled.
file(READ ${UNITS}/tidro-clean.service service)
string(FIND "${service}" "[Install]" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "tidro-clean.service must not be enabled on its own")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${runtime}
          ${ANALYZE} --user --man=no verify ${SCRATCH}/units/tidro-clean.service
          ${SCRATCH}/units/tidro-clean.timer
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${runtime})
message("${out}${err}")
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify found faults (exit ${rc})")
endif()
