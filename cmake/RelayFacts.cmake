# The relay's facts that the measuring tools need, taken from the headers that
# state them: the gate's level (GateThreshold in relay/mWavInOut.h) and the
# format table (AudioFormats in relay/AudioFormats.h). Written at configure
# time to OSTRELLE_FACTS_FILE in the build folder, one fact a line:
#   gate LEVEL
#   format ROW CHANNELS SAMPLES_PER_SEC BITS_PER_SAMPLE LIST_TEXT
# The end-to-end tools read it (e2e/tools/facts.py), and relay_facts_test
# checks it against the C++ constants, so the reading below cannot drift from
# what the program compiles. Sets OSTRELLE_GATE_THRESHOLD and
# OSTRELLE_FORMAT_ROWS (the row numbers) too, for the build's own use.

set(_relay ${PROJECT_SOURCE_DIR}/relay)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                              ${_relay}/mWavInOut.h ${_relay}/AudioFormats.h)

file(READ ${_relay}/mWavInOut.h _text)
if(NOT _text MATCHES "inline constexpr int GateThreshold = ([0-9]+);")
    message(FATAL_ERROR "relay/mWavInOut.h: no 'inline constexpr int GateThreshold = N;' to "
                        "take the gate's level from")
endif()
set(OSTRELLE_GATE_THRESHOLD ${CMAKE_MATCH_1})

file(READ ${_relay}/AudioFormats.h _text)
if(NOT _text MATCHES "std::array<TAudioFormat, ([0-9]+)> AudioFormats{{(.*)}};")
    message(FATAL_ERROR "relay/AudioFormats.h: no 'std::array<TAudioFormat, N> AudioFormats{{...}};' "
                        "to take the format table from")
endif()
set(_size ${CMAKE_MATCH_1})
set(_space "[ \t\r\n]*")
set(_number "${_space}([0-9]+)${_space}")
set(_row "{${_number},${_number},${_number},${_space}\"([^\"]*)\"${_space}}")
string(REGEX MATCHALL "${_row}" _rows "${CMAKE_MATCH_2}")

string(CONCAT _facts "# The relay's facts for the measuring tools, from relay/mWavInOut.h and\n"
                     "# relay/AudioFormats.h (cmake/RelayFacts.cmake).\n"
                     "gate ${OSTRELLE_GATE_THRESHOLD}\n")
set(OSTRELLE_FORMAT_ROWS "")
set(_index 0)
foreach(_entry IN LISTS _rows)
    string(REGEX MATCH "${_row}" _ "${_entry}")
    string(APPEND _facts
           "format ${_index} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}\n")
    list(APPEND OSTRELLE_FORMAT_ROWS ${_index})
    math(EXPR _index "${_index} + 1")
endforeach()
if(NOT _index EQUAL _size)
    message(FATAL_ERROR "relay/AudioFormats.h: read ${_index} rows of the form "
                        "{CHANNELS, RATE, BITS, \"TEXT\"} where the table has ${_size}")
endif()

set(OSTRELLE_FACTS_FILE ${PROJECT_BINARY_DIR}/ostrelle-facts.txt)
file(CONFIGURE OUTPUT ${OSTRELLE_FACTS_FILE} CONTENT "${_facts}")
unset(_relay)
unset(_text)
unset(_size)
unset(_space)
unset(_number)
unset(_row)
unset(_rows)
unset(_entry)
unset(_facts)
unset(_index)
