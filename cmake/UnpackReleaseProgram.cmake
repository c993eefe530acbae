# cmake -DZIP=... -DDESTINATION=... -P UnpackReleaseProgram.cmake
# Takes ostrelle.exe out of a release zip into DESTINATION, as a user's unzip
# does, for the end-to-end cases to run the downloaded bytes. Two suites of
# one build may run side by side (a cell for each Wine), each with this
# folder of its own or sharing it: each takes the lock, unpacks into a
# scratch folder inside DESTINATION (so that the rename stays on one file
# system, DESTINATION being a mount of its own in a cell) and puts the
# program in place in one rename, so a case of the other suite that is
# copying the program meanwhile copies it whole.
if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "No release zip ${ZIP}: the test command packs it after the release "
                        "builds (scripts/release --package FOLDER win32=build/win32 ...)")
endif()
# A guard against a holder that hangs: unpacking takes a fraction of a second.
file(MAKE_DIRECTORY "${DESTINATION}")
file(LOCK "${DESTINATION}/.lock" GUARD PROCESS TIMEOUT 60)
set(_scratch "${DESTINATION}/.unpacking")
file(REMOVE_RECURSE "${_scratch}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${_scratch}" PATTERNS ostrelle.exe)
if(NOT EXISTS "${_scratch}/ostrelle.exe")
    file(REMOVE_RECURSE "${_scratch}")
    message(FATAL_ERROR "${ZIP} holds no ostrelle.exe")
endif()
file(SHA256 "${_scratch}/ostrelle.exe" _sum)
file(RENAME "${_scratch}/ostrelle.exe" "${DESTINATION}/ostrelle.exe")
file(REMOVE_RECURSE "${_scratch}")
message(STATUS "ostrelle.exe out of ${ZIP}: sha256 ${_sum}")
