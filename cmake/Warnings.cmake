# Every target of the project builds with warnings as errors.
function(ostrelle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                             -Wcast-align -Wunused -Woverloaded-virtual -Werror)
endfunction()
