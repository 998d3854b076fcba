# Compiler cache, warnings and sanitizer flags shared by every target.

find_program(ORVALA_CCACHE ccache)
if(ORVALA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${ORVALA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${ORVALA_CCACHE}")
endif()

# Our own code: warnings on, no fast-math anywhere (the meters' numbers must be reproducible).
add_library(orvala_warnings INTERFACE)
target_compile_options(orvala_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(ORVALA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ORVALA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT ORVALA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ORVALA_SANITIZE must be empty, 'address' or 'thread'")
endif()
