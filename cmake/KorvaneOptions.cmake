# One INTERFACE target carries the language standard, the warnings and the
# sanitizer switches; every target of the project links it.
add_library(korvane_options INTERFACE)
target_compile_features(korvane_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(korvane_options INTERFACE -Wall -Wextra -Wpedantic)
    if(KORVANE_WERROR)
        target_compile_options(korvane_options INTERFACE -Werror)
    endif()
    if(KORVANE_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            message(FATAL_ERROR "KORVANE_FUZZ needs clang: configure with CC=clang CXX=clang++")
        endif()
        # Coverage for libFuzzer in every object; the harnesses add -fsanitize=fuzzer when linking.
        target_compile_options(korvane_options INTERFACE
            -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
        target_link_options(korvane_options INTERFACE -fsanitize=address,undefined)
    elseif(KORVANE_SANITIZE)
        target_compile_options(korvane_options INTERFACE
            -fsanitize=${KORVANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
        target_link_options(korvane_options INTERFACE -fsanitize=${KORVANE_SANITIZE})
    endif()
elseif(MSVC)
    target_compile_options(korvane_options INTERFACE /W4 /utf-8)
    if(KORVANE_WERROR)
        target_compile_options(korvane_options INTERFACE /WX)
    endif()
endif()
