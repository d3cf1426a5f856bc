# One INTERFACE target carries the language standard, the warnings and the
# sanitizer switches; every target of the project links it.
add_library(korvane_options INTERFACE)
target_compile_features(korvane_options INTERFACE cxx_std_20)
# Qt's strict forms: a QString is made from bytes only with a stated encoding (qtText for GBK,
# QString::fromUtf8 or QStringLiteral for the source's own texts), never turned back into bytes
# silently, and a connect() never narrows a signal's argument.
target_compile_definitions(korvane_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
set(CMAKE_CXX_EXTENSIONS OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # A class with virtual functions has a virtual destructor; an override hides no overload.
    target_compile_options(korvane_options INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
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
