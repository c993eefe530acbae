# cmake -DZIP=... -DDESTINATION=... -P UnpackReleaseProgram.cmake
# Takes ostrelle.exe out of a release zip into DESTINATION, as a user's unzip
# does, for the end-to-end cases to run the downloaded bytes.
if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "No release zip ${ZIP}: the test command packs it after the release "
                        "builds (scripts/release --package FOLDER win32=build/win32 ...)")
endif()
file(REMOVE_RECURSE "${DESTINATION}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${DESTINATION}" PATTERNS ostrelle.exe)
if(NOT EXISTS "${DESTINATION}/ostrelle.exe")
    message(FATAL_ERROR "${ZIP} holds no ostrelle.exe")
endif()
file(SHA256 "${DESTINATION}/ostrelle.exe" _sum)
message(STATUS "ostrelle.exe out of ${ZIP}: sha256 ${_sum}")
