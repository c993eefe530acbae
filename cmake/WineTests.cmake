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
#                      (rig.wine_loader) start programs with that loader
#   OSTRELLE_PROGRAM   the ostrelle.exe the end-to-end cases run, and
#   OSTRELLE_PROGRAM_FIXTURES  the fixtures they need for it
#   OSTRELLE_RELEASE_PROGRAM  the program a user downloads, where the build
#                      is told the packed release's folder
#   OSTRELLE_WINE_TEST the start of every Windows test's command
#                      (scripts/windows-test): where this machine's kernel
#                      cannot run the build's Wine, the test says so and
#                      ends with OSTRELLE_SKIP_RETURN_CODE, which each test's
#                      SKIP_RETURN_CODE makes a skip
#
# With OSTRELLE_RELEASE_PACKAGE set (a folder the release is packed into, as
# the test command packs it), the fixture test release_program takes
# ostrelle.exe out of that folder's zip of this build's kind, the bytes a
# user downloads, and fails, naming the zip, when there is none. With
# OSTRELLE_CASES_ON_RELEASE (the win32-tests preset) every end-to-end case
# runs that program; otherwise they run the build's own, and the first start
# runs once more on the release's (release_program_first_start).
# A test's status for "this machine cannot run it" (ctest's SKIP_RETURN_CODE),
# on every build.
set(OSTRELLE_SKIP_RETURN_CODE 77)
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

set(OSTRELLE_WINE_TEST ${PROJECT_SOURCE_DIR}/scripts/windows-test)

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
    "Folder of the packed release, whose program of this build's kind the end-to-end cases take out of its zip; empty: none")
option(OSTRELLE_CASES_ON_RELEASE
       "The end-to-end cases run the packed release's program, not the build's own" OFF)
set(OSTRELLE_RELEASE_PROGRAM "")
if(OSTRELLE_RELEASE_PACKAGE)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(_kind win32)
    else()
        set(_kind win64)
    endif()
    set(_zip ${OSTRELLE_RELEASE_PACKAGE}/ostrelle-${PROJECT_VERSION}-${_kind}.zip)
    set(OSTRELLE_RELEASE_PROGRAM ${CMAKE_BINARY_DIR}/release-program/ostrelle.exe)
    add_test(NAME release_program
             COMMAND ${CMAKE_COMMAND} -DZIP=${_zip} -DDESTINATION=${CMAKE_BINARY_DIR}/release-program
                     -P ${PROJECT_SOURCE_DIR}/cmake/UnpackReleaseProgram.cmake)
    set_tests_properties(release_program PROPERTIES FIXTURES_SETUP release_program)
elseif(OSTRELLE_CASES_ON_RELEASE)
    message(FATAL_ERROR "OSTRELLE_CASES_ON_RELEASE needs OSTRELLE_RELEASE_PACKAGE, the packed release's folder")
endif()
if(OSTRELLE_CASES_ON_RELEASE)
    set(OSTRELLE_PROGRAM ${OSTRELLE_RELEASE_PROGRAM})
    set(OSTRELLE_PROGRAM_FIXTURES wine release_program)
else()
    set(OSTRELLE_PROGRAM $<TARGET_FILE:ostrelle>)
    set(OSTRELLE_PROGRAM_FIXTURES wine)
endif()
