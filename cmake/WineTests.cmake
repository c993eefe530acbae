# How a Windows build's tests run under Wine, for every folder that registers
# some: the loader, the prefix, the rig, and the program the end-to-end cases
# start.
#
#   OSTRELLE_RIG       rig/with-rig, a private sound server (and display)
#   OSTRELLE_WINE      what runs a test program: rig/wine, which starts it
#                      under the Wine loader of this build's kind, the
#                      toolchain's emulator (wine64 for 64-bit programs,
#                      Debian's 32-bit wine for 32-bit ones)
#   OSTRELLE_WINE_ENV  the environment of every Wine test: this build's own
#                      prefix, and OSTRELLE_WINE_LOADER, by which the scripts
#                      (rig/lib.sh's rig_wine) start programs with that loader
#   OSTRELLE_PROGRAM   the ostrelle.exe the end-to-end cases run, and
#   OSTRELLE_PROGRAM_FIXTURES  the fixtures they need for it
#   OSTRELLE_WINE_TEST the start of every Windows test's command
#                      (scripts/windows-test): where this machine's kernel
#                      runs no code of this build's kind, the test says so
#                      and ends with OSTRELLE_SKIP_RETURN_CODE, which each
#                      test's SKIP_RETURN_CODE makes a skip
#
# With OSTRELLE_RELEASE_PACKAGE set (a folder the release is packed into, as
# the test command packs it), the end-to-end cases run the program a user
# downloads: ostrelle.exe taken out of that folder's zip of this build's
# kind by the fixture test release_program, which fails, naming the zip, when
# there is none. Otherwise they run the build's own; with
# OSTRELLE_RELEASE_FIRST_START_PACKAGE set instead (the win64 preset), the
# zip's program is started once more, by the test release_program_first_start.
if(NOT WIN32)
    return()
endif()

set(OSTRELLE_RIG ${PROJECT_SOURCE_DIR}/rig/with-rig)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The toolchain names no Wine loader (CMAKE_CROSSCOMPILING_EMULATOR)")
endif()
set(OSTRELLE_WINE ${PROJECT_SOURCE_DIR}/rig/wine)
set(OSTRELLE_WINE_ENV
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;OSTRELLE_WINE_LOADER=${CMAKE_CROSSCOMPILING_EMULATOR}")

math(EXPR _bits "${CMAKE_SIZEOF_VOID_P} * 8")
set(OSTRELLE_WINE_TEST ${PROJECT_SOURCE_DIR}/scripts/windows-test ${_bits})
set(OSTRELLE_SKIP_RETURN_CODE 77)

# Every Windows test runs in this build's own Wine prefix, made once per run
# and shut down after the last test.
add_test(NAME wine_prefix_up COMMAND ${OSTRELLE_WINE_TEST} ${PROJECT_SOURCE_DIR}/scripts/wine-prefix
                                     up ${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_prefix_down COMMAND ${OSTRELLE_WINE_TEST} ${PROJECT_SOURCE_DIR}/scripts/wine-prefix
                                       down ${CMAKE_BINARY_DIR}/wineprefix)
set_tests_properties(wine_prefix_up PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${OSTRELLE_WINE_ENV}"
                                               SKIP_RETURN_CODE ${OSTRELLE_SKIP_RETURN_CODE})
set_tests_properties(wine_prefix_down PROPERTIES FIXTURES_CLEANUP wine
                                                 ENVIRONMENT "${OSTRELLE_WINE_ENV}"
                                                 SKIP_RETURN_CODE ${OSTRELLE_SKIP_RETURN_CODE})

set(OSTRELLE_RELEASE_PACKAGE "" CACHE PATH
    "Folder of the packed release whose program the end-to-end cases run; empty: the build's own")
set(OSTRELLE_RELEASE_FIRST_START_PACKAGE "" CACHE PATH
    "Folder of the packed release whose program is started once (release_program_first_start)")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_kind win32)
else()
    set(_kind win64)
endif()
set(_package ${OSTRELLE_RELEASE_PACKAGE})
if(NOT _package)
    set(_package ${OSTRELLE_RELEASE_FIRST_START_PACKAGE})
endif()
if(_package)
    set(_zip ${_package}/ostrelle-${PROJECT_VERSION}-${_kind}.zip)
    add_test(NAME release_program
             COMMAND ${CMAKE_COMMAND} -DZIP=${_zip} -DDESTINATION=${CMAKE_BINARY_DIR}/release-program
                     -P ${PROJECT_SOURCE_DIR}/cmake/UnpackReleaseProgram.cmake)
    set_tests_properties(release_program PROPERTIES FIXTURES_SETUP release_program)
endif()
if(OSTRELLE_RELEASE_PACKAGE)
    set(OSTRELLE_PROGRAM ${CMAKE_BINARY_DIR}/release-program/ostrelle.exe)
    set(OSTRELLE_PROGRAM_FIXTURES wine release_program)
else()
    set(OSTRELLE_PROGRAM $<TARGET_FILE:ostrelle>)
    set(OSTRELLE_PROGRAM_FIXTURES wine)
endif()
if(OSTRELLE_RELEASE_FIRST_START_PACKAGE AND NOT OSTRELLE_RELEASE_PACKAGE)
    # The end-to-end cases run the build's own program; the zip's is started
    # once, as a user starts it: its tray icon appears, Exit ends it with 0.
    add_test(NAME release_program_first_start
             COMMAND ${OSTRELLE_WINE_TEST} ${PROJECT_SOURCE_DIR}/e2e/program-tests first-start
                     --exe ${CMAKE_BINARY_DIR}/release-program/ostrelle.exe)
    set_tests_properties(release_program_first_start PROPERTIES
        ENVIRONMENT "${OSTRELLE_WINE_ENV};OSTRELLE_FACTS=${OSTRELLE_FACTS_FILE}"
        FIXTURES_REQUIRED "wine;release_program" TIMEOUT 120
        SKIP_RETURN_CODE ${OSTRELLE_SKIP_RETURN_CODE})
endif()
