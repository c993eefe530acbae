# GoogleTest is built from its sources, for whichever target this build is for
# (so the same tests run natively and under Wine) and with this build's
# sanitizers: a prebuilt library (find_package(GTest)) is neither. Debian's
# googletest package installs the sources where the default points.
set(OSTRELLE_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, with googletest/ and googlemock/")
if(NOT TARGET gtest)
    if(NOT EXISTS ${OSTRELLE_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${OSTRELLE_GOOGLETEST_SOURCE}: install "
                            "Debian's googletest package or set OSTRELLE_GOOGLETEST_SOURCE")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${OSTRELLE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
