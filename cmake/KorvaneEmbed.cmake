# Files of resources/ built into korvane_logic, so that the logic can use them without Qt
# (page scripts, local pages). Any folder registers its files with
#   korvane_embed_resources(scripts/overlay_removal.js pages/error.html ...)
# (paths below resources/), and src/CMakeLists.txt generates one source for all of them with
#   korvane_generate_embedded_resources(<target>).
# The code reads them with embeddedResource() of common/embedded_resources.h.

function(korvane_embed_resources)
    set_property(GLOBAL APPEND PROPERTY KORVANE_EMBEDDED_RESOURCES ${ARGN})
endfunction()

function(korvane_generate_embedded_resources target)
    get_property(names GLOBAL PROPERTY KORVANE_EMBEDDED_RESOURCES)
    list(REMOVE_DUPLICATES names)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources_data.cpp)
    set(files "")
    foreach(name IN LISTS names)
        list(APPEND files ${PROJECT_SOURCE_DIR}/resources/${name})
    endforeach()
    list(JOIN names "," name_list)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/resources
                "-DNAMES=${name_list}" -P ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
        COMMENT "Embedding resources into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
