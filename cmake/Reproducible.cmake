# The Windows programs' bytes depend on the sources and the toolchain alone,
# not on when or in which folder they were built, so anyone can rebuild a
# release and compare it with the download.
if(NOT WIN32)
    return()
endif()

# The linker writes the link time into the PE header unless told not to; told
# so, it leaves the header's date field 0, and the header's checksum then
# follows the content alone.
add_link_options(-Wl,--no-insert-timestamp)

# __FILE__, assertion texts and debug information name sources by their path
# relative to the source folder, and generated files relative to the build
# folder. The build folder's mapping comes last so that it wins when the build
# folder lies inside the source folder.
add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")

# Static libraries without member dates, owners or modes (ar's and ranlib's
# deterministic mode), whatever default the installed binutils were built with.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
