# Compiler cache, warnings and sanitizer flags shared by every target.

find_program(ORVALA_CCACHE ccache)
if(ORVALA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${ORVALA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${ORVALA_CCACHE}")
endif()

# Our own code: warnings on, no fast-math anywhere (the meters' numbers must be reproducible).
add_library(orvala_warnings INTERFACE)
target_compile_options(orvala_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
# The test script's builds treat a new warning in our code as an error (JUCE is not ours).
option(ORVALA_WERROR "Warnings in our own targets are errors" OFF)
if(ORVALA_WERROR)
    target_compile_options(orvala_warnings INTERFACE -Werror)
endif()

if(ORVALA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ORVALA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    # GCC cannot instrument a standalone fence and warns (an error with ORVALA_WERROR); the fences
    # in engine/base/SeqLockValue.h only order atomic words, whose accesses TSan does check.
    target_compile_options(orvala_warnings INTERFACE -Wno-tsan)
    add_link_options(-fsanitize=thread)
elseif(NOT ORVALA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ORVALA_SANITIZE must be empty, 'address' or 'thread'")
endif()
