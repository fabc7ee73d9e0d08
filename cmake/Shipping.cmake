# What ships beside the program: the version resource of every file, from the
# project's one VERSION, and the help file in the program folder's doc\.

set(FERNSHADE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
# The copyright's year: the build's, or SOURCE_DATE_EPOCH's for a build made again.
string(TIMESTAMP FERNSHADE_YEAR "%Y" UTC)
configure_file("${CMAKE_SOURCE_DIR}/resources/version.h.in" "${FERNSHADE_GENERATED_DIR}/fernshade_version.h" @ONLY)
# Test programs that link the resource script (tests/) find the header too.
include_directories("${FERNSHADE_GENERATED_DIR}")

target_sources(keyblock PRIVATE "${CMAKE_SOURCE_DIR}/resources/keyblock.rc")
# windres reports no included files: the shipped files take a changed version block or version.
set_source_files_properties("${CMAKE_SOURCE_DIR}/resources/fernshade.rc" "${CMAKE_SOURCE_DIR}/resources/keyblock.rc"
    PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/version_block.rc;${FERNSHADE_GENERATED_DIR}/fernshade_version.h")
foreach(target keyblock fernshade fernshade-sim fernshade_win32)
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/resources" "${FERNSHADE_GENERATED_DIR}")
endforeach()

find_program(FERNSHADE_CHMCMD chmcmd)
if(NOT FERNSHADE_CHMCMD)
    message(FATAL_ERROR "chmcmd (Debian package fp-utils) is needed to compile the help file")
endif()
file(GLOB help_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/help/*.htm" "${CMAKE_SOURCE_DIR}/help/*.css" "${CMAKE_SOURCE_DIR}/help/*.hh?"
    "${CMAKE_SOURCE_DIR}/help/*.png" "${CMAKE_SOURCE_DIR}/help/*.py")
set(FERNSHADE_HELP_FILE "${FERNSHADE_DIST_DIR}/doc/Help_Fernshade.chm")
add_custom_command(OUTPUT "${FERNSHADE_HELP_FILE}"
    COMMAND bash "${CMAKE_SOURCE_DIR}/help/compile.sh" "${FERNSHADE_HELP_FILE}" "${PROJECT_VERSION}"
            "${CMAKE_SOURCE_DIR}/bluetooth/PRESENCE.md"
    DEPENDS ${help_sources} "${CMAKE_SOURCE_DIR}/help/compile.sh" "${CMAKE_SOURCE_DIR}/bluetooth/PRESENCE.md"
    COMMENT "Compiling the help file")
add_custom_target(help_file ALL DEPENDS "${FERNSHADE_HELP_FILE}")

# The installer, built by installer/build_installer.sh once both program folders exist.
get_filename_component(dist_parent "${FERNSHADE_DIST_DIR}" DIRECTORY)
set(FERNSHADE_INSTALLER "${dist_parent}/fernshade-setup-${PROJECT_VERSION}.exe" CACHE FILEPATH
    "The installer that the installer tests run")
