# Builds the Debian package, unpacks it into a scratch root (dpkg -x) and runs the unpacked
# tidro-cli: its help, its version, its bash completion, and a test run with the program
# folder read-only, whose files must land in the per-user folder.
# Built with Debian's flags (HARDENED), its programs show Debian's hardening.
# Variables: BUILD_DIR, SCRATCH, CPACK, WITH_GUI, HARDENED.

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  cmake_parse_arguments(R "" "OUT;CODE" "COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  if(R_CODE)
    set(${R_CODE} "${code}" PARENT_SCOPE)
  elseif(NOT code EQUAL 0)
    fail("${R_COMMAND} failed (${code}):\n${out}\n${err}")
  endif()
  if(R_OUT)
    set(${R_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

if(EXISTS ${SCRATCH}/root/usr/bin)
  file(CHMOD ${SCRATCH}/root/usr/bin DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/pkg ${SCRATCH}/root ${SCRATCH}/home ${SCRATCH}/c/t)

run(COMMAND ${CPACK} -G DEB -B ${SCRATCH}/pkg --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB debs ${SCRATCH}/pkg/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  fail("expected one .deb in ${SCRATCH}/pkg, found: ${debs}")
endif()
message(STATUS "Package: ${debs}")

# Its dependencies are declared.
run(COMMAND dpkg-deb -f ${debs} Package Version Depends OUT fields)
message(STATUS "${fields}")
set(needed libc6 libstdc\\+\\+6)
if(WITH_GUI)
  list(APPEND needed libqt6widgets6 libqt6core6)
endif()
foreach(lib ${needed})
  if(NOT fields MATCHES "Depends:.*${lib}")
    fail("the package does not depend on ${lib}:\n${fields}")
  endif()
endforeach()

run(COMMAND dpkg -x ${debs} ${SCRATCH}/root)
set(usr ${SCRATCH}/root/usr)
set(files bin/tidro-cli share/man/man1/tidro-cli.1.gz share/bash-completion/completions/tidro-cli
    share/doc/tidro/copyright share/doc/tidro/changelog.gz
    lib/systemd/user/tidro-clean.service lib/systemd/user/tidro-clean.timer)
if(WITH_GUI)
  list(APPEND files bin/tidro share/man/man1/tidro.1.gz share/tidro/tidro.HLP share/applications/io.github.tidro.Tidro.desktop
       share/metainfo/io.github.tidro.Tidro.metainfo.xml
       share/icons/hicolor/scalable/apps/tidro.svg)
  foreach(size 16 32 48 64 128 256)
    list(APPEND files share/icons/hicolor/${size}x${size}/apps/tidro.png)
  endforeach()
endif()
foreach(f ${files})
  if(NOT EXISTS ${usr}/${f})
    fail("the package lacks /usr/${f}")
  endif()
endforeach()

# Position independent, relocations read-only and bound at start, the stack protector and
# fortified library calls (what dpkg-buildflags asks for with hardening=+all).
if(HARDENED)
  set(programs bin/tidro-cli)
  if(WITH_GUI)
    list(APPEND programs bin/tidro)
  endif()
  foreach(p ${programs})
    run(COMMAND readelf -h -l -d --dyn-syms -W ${usr}/${p} OUT elf)
    foreach(mark "Type: +DYN" "GNU_RELRO" "\\(FLAGS\\) +BIND_NOW|\\(FLAGS_1\\) +Flags: NOW"
            "__stack_chk_fail" "__[a-z]+_chk@")
      if(NOT elf MATCHES "${mark}")
        fail("/usr/${p} lacks Debian's hardening: no '${mark}' in readelf's report")
      endif()
    endforeach()
  endforeach()
endif()

# The unpacked program runs against the system's libraries.
set(sandbox_env --unset=XDG_RUNTIME_DIR HOME=${SCRATCH}/home XDG_DATA_HOME=${SCRATCH}/home/data
    XDG_CONFIG_HOME=${SCRATCH}/home/config XDG_STATE_HOME=${SCRATCH}/home/state
    TIDRO_REGISTRY=${SCRATCH}/home/registry TIDRO_DRIVES=C=${SCRATCH}/c)
run(COMMAND ${CMAKE_COMMAND} -E env ${sandbox_env} ${usr}/bin/tidro-cli --help OUT help)
if(NOT help MATCHES "Commands:.*  list .*Options:")
  fail("unexpected help:\n${help}")
endif()
run(COMMAND ${usr}/bin/tidro-cli --version OUT version)
if(NOT version MATCHES "^tidro-cli [0-9]+\\.[0-9]+\\.[0-9]+")
  fail("unexpected version: ${version}")
endif()

# The completion offers the commands the help lists.
file(WRITE ${SCRATCH}/complete.sh [=[
_filedir() { :; }
_init_completion() { cur=d; prev=tidro-cli; words=(tidro-cli d); cword=1; }
source "$1/share/bash-completion/completions/tidro-cli"
_tidro_cli "$1/bin/tidro-cli" d tidro-cli
echo "${COMPREPLY[*]}"
]=])
run(COMMAND bash ${SCRATCH}/complete.sh ${usr} OUT completion)
if(NOT completion MATCHES "^defaults describe drives\n$")
  fail("unexpected completion of 'd': '${completion}'")
endif()

# Installed where the program cannot write: its files go to the per-user folders.
file(WRITE ${SCRATCH}/c/t/a.tmp "1")
file(CHMOD ${usr}/bin DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
run(COMMAND ${CMAKE_COMMAND} -E env ${sandbox_env} ${usr}/bin/tidro-cli test OUT out CODE code)
file(CHMOD ${usr}/bin DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOT EXISTS ${SCRATCH}/home/state/tidro/tidro.TEST.TXT)
  fail("no test log in the per-user state folder (exit ${code}):\n${out}")
endif()
file(GLOB beside ${usr}/bin/tidro.*)
if(beside)
  fail("files were written beside the installed program: ${beside}")
endif()
message(STATUS "Unpacked tidro-cli ran; its files: ${SCRATCH}/home/state/tidro")
