# tidro_embed_version_block(TARGET DESCRIPTION ORIGINAL_NAME)
# Embeds the program's binary version block (string table 0409/04b0, fixed file info with
# the pre-release flag) in the executable's ".tidro_version" section. The block is made at
# build time by tidro-versiongen from the project version, TIDRO_COPYRIGHT,
# TIDRO_COMPANY_NAME and TIDRO_PRERELEASE. The Windows build gives the same block as the
# program's VERSIONINFO resource instead, where the system's version calls find it.

set(TIDRO_COMPANY_NAME "The Tidro developers" CACHE STRING
    "Company name embedded in the version block")

if(WIN32)
  enable_language(RC)
  function(tidro_embed_version_block target description original_name)
    set(TIDRO_RC_VERSION "${Tidro_VERSION_MAJOR},${Tidro_VERSION_MINOR},${Tidro_VERSION_PATCH},0")
    if(TIDRO_PRERELEASE)
      set(TIDRO_RC_FLAGS VS_FF_PRERELEASE)
    else()
      set(TIDRO_RC_FLAGS 0)
    endif()
    set(TIDRO_RC_COMPANY "${TIDRO_COMPANY_NAME}")
    set(TIDRO_RC_DESCRIPTION "${description}")
    set(TIDRO_RC_ORIGINAL_NAME "${original_name}")
    set(TIDRO_RC_COPYRIGHT "${TIDRO_COPYRIGHT}")
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/versioninfo.rc.in ${output} @ONLY)
    target_sources(${target} PRIVATE ${output})
  endfunction()
  return()
endif()

if(NOT TARGET tidro-versiongen)
  add_executable(tidro-versiongen ${CMAKE_SOURCE_DIR}/tools/versiongen/versiongen.cpp)
  target_link_libraries(tidro-versiongen PRIVATE tidro_core)
  set_target_properties(tidro-versiongen PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()

function(tidro_embed_version_block target description original_name)
  if(TIDRO_PRERELEASE)
    set(prerelease 1)
  else()
    set(prerelease 0)
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_versionblock.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND tidro-versiongen
            --output ${output}
            --version ${Tidro_VERSION}
            --description ${description}
            --original-name ${original_name}
            --company ${TIDRO_COMPANY_NAME}
            --product Tidro
            --copyright ${TIDRO_COPYRIGHT}
            --prerelease ${prerelease}
    DEPENDS tidro-versiongen
    COMMENT "Generating the version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
