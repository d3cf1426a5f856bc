# Files compiled into the program as byte arrays.
#
# korvane_embed_files(<target> OUTPUT <file.cpp> SOURCE_DIR <dir> NAMES <path>...
#                     HEADER <include> TYPE <entry type> TABLE <table> COUNT <count>):
# adds a generated source to the target holding korvane::<TABLE>, one {name, data, size} entry
# per file (name: its path below SOURCE_DIR), and korvane::<COUNT>; the header declares both.
#
# The logic's files of resources/ (page scripts) go through a shared list: any folder registers
# its files with korvane_embed_resources(scripts/overlay_removal.js ...) (paths below resources/),
# and src/CMakeLists.txt generates them into korvane_logic with
# korvane_generate_embedded_resources(korvane_logic); the code reads them with embeddedResource()
# of common/embedded_resources.h.

function(korvane_embed_files target)
    cmake_parse_arguments(arg "" "OUTPUT;SOURCE_DIR;HEADER;TYPE;TABLE;COUNT" "NAMES" ${ARGN})
    set(files "")
    foreach(name IN LISTS arg_NAMES)
        list(APPEND files ${arg_SOURCE_DIR}/${name})
    endforeach()
    list(JOIN arg_NAMES "," name_list)
    add_custom_command(
        OUTPUT ${arg_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${arg_OUTPUT} -DSOURCE_DIR=${arg_SOURCE_DIR} "-DNAMES=${name_list}"
                -DHEADER=${arg_HEADER} -DTYPE=${arg_TYPE} -DTABLE=${arg_TABLE} -DCOUNT=${arg_COUNT}
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
        COMMENT "Embedding files into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${arg_OUTPUT})
endfunction()

function(korvane_embed_resources)
    set_property(GLOBAL APPEND PROPERTY KORVANE_EMBEDDED_RESOURCES ${ARGN})
endfunction()

function(korvane_generate_embedded_resources target)
    get_property(names GLOBAL PROPERTY KORVANE_EMBEDDED_RESOURCES)
    list(REMOVE_DUPLICATES names)
    korvane_embed_files(${target}
        OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources_data.cpp
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/resources
        NAMES ${names}
        HEADER common/embedded_resources.h
        TYPE EmbeddedFile TABLE kEmbeddedResources COUNT kEmbeddedResourceCount)
endfunction()
