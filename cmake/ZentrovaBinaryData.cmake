# Embeds files into a static library as the framework's juce_add_binary_data does (the same
# generator, juceaide, and the same BinaryData.h), but makes the sources again only when an embedded
# file or the list of them changed. The framework's own function rewrites its list at every
# configure, so each configure made them again, and it never looks at the files themselves, so a
# changed picture reached the program only through a configure. SOURCES are absolute paths.
function(zentrova_add_binary_data target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_binarydata")
    list(LENGTH ARG_SOURCES count)
    set(outputs "${folder}/BinaryData.h")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
    endforeach()

    # Written beside and copied over only when it differs, so an unchanged list keeps its time.
    list(JOIN ARG_SOURCES "\n" input_list)
    file(WRITE "${folder}/input_file_list.new" "${input_list}\n")
    file(COPY_FILE "${folder}/input_file_list.new" "${folder}/input_file_list" ONLY_IF_DIFFERENT)

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${folder}" "${folder}/input_file_list"
        DEPENDS "${folder}/input_file_list" ${ARG_SOURCES}
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_features(${target} PRIVATE cxx_std_17)
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
endfunction()
