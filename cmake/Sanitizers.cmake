# OSTRELLE_SANITIZE applies to every target of a host build, including the
# test framework, so instrumented and plain code never mix.
if(OSTRELLE_SANITIZE AND NOT WIN32)
    set(_flags -fsanitize=${OSTRELLE_SANITIZE} -fno-omit-frame-pointer -g)
    if(OSTRELLE_SANITIZE MATCHES "undefined")
        list(APPEND _flags -fno-sanitize-recover=all)
    endif()
    add_compile_options(${_flags})
    add_link_options(${_flags})
endif()
