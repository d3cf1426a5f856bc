# The place of a source tells its side: whatever includes Qt, and every source of korvane_gui and
# of the program, lives in a gui/ folder of its subsystem; everything beside it is korvane_logic.
# Run as cmake -DSOURCE_DIR=<repository> -P tree_layout_test.cmake.
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(faults "")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source IN LISTS sources)
    if(source MATCHES "/gui/")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(qt_includes)
        list(APPEND faults "${source} includes Qt outside a gui/ folder")
    endif()
endforeach()

file(GLOB lists ${SOURCE_DIR}/src/*/CMakeLists.txt)
foreach(list_file IN LISTS lists)
    file(READ ${list_file} text)
    string(REGEX MATCHALL "(target_sources\\([ \t\r\n]*korvane_gui|add_executable\\([ \t\r\n]*[A-Za-z_-]+)[^)]*\\)"
           blocks "${text}")
    foreach(block IN LISTS blocks)
        string(REGEX MATCHALL "[A-Za-z0-9_/.-]+\\.cpp" files "${block}")
        foreach(file IN LISTS files)
            if(NOT file MATCHES "^gui/")
                list(APPEND faults "${list_file}: ${file} is built into the Qt side outside gui/")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "every Qt source is in a gui/ folder")
