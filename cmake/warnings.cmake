# Warnings are errors in our own code; third-party headers come in as system includes.
function(qvx_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
        -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
        -Werror
        # clang counts sign changes under -Wconversion, gcc (the main build) does not.
        $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
endfunction()
