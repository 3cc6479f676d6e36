# Installing Tidro (`cmake --install`) and its Debian package (`cpack`).
#
# Layout under the prefix: bin/tidro and bin/tidro-cli; share/tidro/tidro.HLP (the help
# file, which the program finds from bin/ through ../share/tidro); the desktop entry and the
# program's icon in the hicolor theme; the man pages of both programs and the bash
# completion of tidro-cli; the licence and the changelog in share/doc/tidro.

include(GNUInstallDirs)
set(TIDRO_DATA ${CMAKE_SOURCE_DIR}/data)
set(TIDRO_VERSION ${Tidro_VERSION})

# Man pages and the changelog are installed compressed as Debian wants them: gzip -9n keeps
# no name or time stamp, so the same sources give the same bytes.
find_program(TIDRO_GZIP gzip REQUIRED)
function(tidro_gzipped source output)
  get_filename_component(name ${output} NAME_WLE)
  set(configured ${CMAKE_BINARY_DIR}/gz/plain/${name})
  set(plain ${CMAKE_BINARY_DIR}/gz/${name})
  configure_file(${source} ${configured} @ONLY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${configured} ${plain}
    COMMAND ${TIDRO_GZIP} -9nf ${plain}
    DEPENDS ${configured}
    VERBATIM)
endfunction()
set(TIDRO_MAN_CLI ${CMAKE_BINARY_DIR}/gz/tidro-cli.1.gz)
set(TIDRO_MAN_GUI ${CMAKE_BINARY_DIR}/gz/tidro.1.gz)
set(TIDRO_CHANGELOG ${CMAKE_BINARY_DIR}/gz/changelog.gz)
tidro_gzipped(${TIDRO_DATA}/tidro-cli.1 ${TIDRO_MAN_CLI})
tidro_gzipped(${TIDRO_DATA}/tidro.1 ${TIDRO_MAN_GUI})
tidro_gzipped(${TIDRO_DATA}/debian/changelog ${TIDRO_CHANGELOG})
add_custom_target(tidro_docs ALL DEPENDS ${TIDRO_MAN_CLI} ${TIDRO_MAN_GUI} ${TIDRO_CHANGELOG})

install(TARGETS tidro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TIDRO_MAN_CLI} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TIDRO_DATA}/debian/copyright ${TIDRO_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tidro)
# Why the programs read dpkg's own lists (lintian asks for dpkg-query otherwise).
install(FILES ${TIDRO_DATA}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tidro)
install(FILES ${TIDRO_DATA}/completion/tidro-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The weekly clean-up as a systemd user timer; installed, never enabled by the package.
install(FILES ${TIDRO_DATA}/systemd/tidro-clean.service ${TIDRO_DATA}/systemd/tidro-clean.timer
        DESTINATION lib/systemd/user)

if(TARGET tidro)
  install(TARGETS tidro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TIDRO_MAN_GUI} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/src/app/tidro.html DESTINATION ${CMAKE_INSTALL_DATADIR}/tidro
          RENAME tidro.HLP)
  install(FILES ${TIDRO_DATA}/io.github.tidro.Tidro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${TIDRO_DATA}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${TIDRO_DATA}/io.github.tidro.Tidro.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The windows show the same icon: its PNG renderings are built into the window library as
# byte arrays (see src/app/programicon.h), made when the build is configured.
if(TARGET tidro_gui)
  set(images "")
  set(entries "")
  foreach(size 16 32 48 64 128 256)
    set(png ${TIDRO_DATA}/icons/hicolor/${size}x${size}/apps/tidro.png)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${png})
    file(READ ${png} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR bytes "${digits} / 2")
    string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
    string(APPEND images "const unsigned char kIcon${size}[] = {${hex}};\n")
    string(APPEND entries "    {${size}, kIcon${size}, ${bytes}},\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/generated/tidroicon_images.cpp.new
       "// Made by cmake/TidroInstall.cmake from data/icons.\n"
       "#include \"app/programicon.h\"\n\nnamespace tidro {\nnamespace {\n${images}}\n\n"
       "extern const TIconImage kTidroIconImages[] = {\n${entries}};\n"
       "extern const size_t kTidroIconImageCount = 6;\n\n}  // namespace tidro\n")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/generated/tidroicon_images.cpp.new
       ${CMAKE_BINARY_DIR}/generated/tidroicon_images.cpp ONLY_IF_DIFFERENT)
  target_sources(tidro_gui PRIVATE ${CMAKE_BINARY_DIR}/generated/tidroicon_images.cpp)
endif()

# The Debian package. Its dependencies are the shared libraries the programs link against,
# as dpkg-shlibdeps (package dpkg-dev) finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidro)
set(CPACK_PACKAGE_VENDOR "${TIDRO_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "The Tidro developers <tidro@example.org>")
set(CPACK_PACKAGE_VERSION ${Tidro_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds and removes junk files")
# The lines of the long description stay within 80 characters, as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tidro finds junk files (temporary files, backups, logs and the like) by a\n"
       "list of junk file types and removes them: to the trash, into a holding\n"
       "folder, or for good. A test run lists what a clean-up would remove.\n"
       "Comes with a desktop program (tidro) and a command-line program (tidro-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Shell open of logs and help links goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The package's folders are rwxr-xr-x whatever the umask of whoever builds.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CPackFolderPermissions.cmake)
# The same sources give the same package: every time stamp in it is the date of the
# changelog's latest entry (SOURCE_DATE_EPOCH, as Debian's own builds set it), unless the
# builder sets SOURCE_DATE_EPOCH. cpack reads the file below before it writes the package.
file(STRINGS ${TIDRO_DATA}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE TIDRO_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT TIDRO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no date in the changelog's last line: '${trailer}'")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIDRO_DATA}/debian/changelog)
configure_file(${CMAKE_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
# `cmake --build build --target deb` makes the package as Debian's tools do, under umask
# 022: the archive members cpack writes itself take their modes from the umask.
add_custom_target(deb
                  COMMAND sh -c "umask 022 && exec \"$0\" -G DEB --config CPackConfig.cmake"
                          ${CMAKE_CPACK_COMMAND}
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} USES_TERMINAL VERBATIM)
add_dependencies(deb tidro-cli tidro_docs)
if(TARGET tidro)
  add_dependencies(deb tidro)
endif()

# The package is built, unpacked into a scratch root and its tidro-cli run from there.
if(TIDRO_BUILD_TESTS)
  add_test(NAME tidro_deb_package
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSCRATCH=${CMAKE_BINARY_DIR}/deb-test
                   -DCPACK=${CMAKE_CPACK_COMMAND} -DWITH_GUI=$<TARGET_EXISTS:tidro>
                   -DHARDENED=${TIDRO_DPKG_BUILDFLAGS}
                   -P ${CMAKE_SOURCE_DIR}/cmake/TestDebPackage.cmake)
  set_tests_properties(tidro_deb_package PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
  add_test(NAME tidro_deb_reproducible
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DSCRATCH=${CMAKE_BINARY_DIR}/deb-reproducible -DCPACK=${CMAKE_CPACK_COMMAND}
                   -DEPOCH=${TIDRO_SOURCE_DATE_EPOCH} -DMAPS_PATHS=${TIDRO_DPKG_BUILDFLAGS}
                   -P ${CMAKE_SOURCE_DIR}/cmake/TestDebReproducible.cmake)
  set_tests_properties(tidro_deb_reproducible PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
  add_test(NAME tidro_deb_lintian
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSCRATCH=${CMAKE_BINARY_DIR}/lintian-test -DCPACK=${CMAKE_CPACK_COMMAND}
                   -P ${CMAKE_SOURCE_DIR}/cmake/TestLintian.cmake)
  set_tests_properties(tidro_deb_lintian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  add_test(NAME tidro_systemd_units
           COMMAND ${CMAKE_COMMAND} -DUNITS=${TIDRO_DATA}/systemd -DCLI=$<TARGET_FILE:tidro-cli>
                   -DSCRATCH=${CMAKE_BINARY_DIR}/systemd-test
                   -P ${CMAKE_SOURCE_DIR}/cmake/TestSystemdUnits.cmake)
  set_tests_properties(tidro_systemd_units PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME tidro_desktop_entry
           COMMAND ${CMAKE_COMMAND} -DENTRY=${TIDRO_DATA}/io.github.tidro.Tidro.desktop
                   -DMETAINFO=${TIDRO_DATA}/io.github.tidro.Tidro.metainfo.xml
                   -P ${CMAKE_SOURCE_DIR}/cmake/TestDesktopEntry.cmake)
  add_test(NAME tidro_appstream_metadata
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/validate-metainfo.sh
                   ${TIDRO_DATA}/io.github.tidro.Tidro.metainfo.xml)
  set_tests_properties(tidro_appstream_metadata PROPERTIES SKIP_RETURN_CODE 77)
endif()
