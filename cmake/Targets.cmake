# One folder of src/ as the library velmora::<name>. USES names other folders, LINKS names outside libraries.
function(velmora_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;LINKS")
    list(TRANSFORM arg_USES PREPEND velmora::)
    foreach(used IN LISTS arg_USES)
        if(NOT TARGET ${used})
            message(FATAL_ERROR "${name} uses ${used}, which does not stand above it in src/CMakeLists.txt.")
        endif()
    endforeach()
    add_library(velmora_${name} STATIC ${arg_SOURCES})
    add_library(velmora::${name} ALIAS velmora_${name})
    target_link_libraries(velmora_${name} PUBLIC ${arg_USES} PRIVATE ${arg_LINKS})
endfunction()

# An executable on top of such libraries. DEVELOPMENT gives it the developer view whatever the build setting says.
function(velmora_executable name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "DEVELOPMENT" "" "SOURCES;USES;LINKS")
    list(TRANSFORM arg_USES PREPEND velmora::)
    add_executable(${name} ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
    if(VELMORA_DEVELOPMENT OR arg_DEVELOPMENT)
        set(mode development_mode)
    else()
        set(mode production_mode)
    endif()
    target_link_libraries(${name} PRIVATE ${mode} ${arg_USES} ${arg_LINKS})
endfunction()

function(velmora_build_mode name development)
    add_library(${name} OBJECT EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/config/build_mode.cpp")
    target_compile_definitions(${name} PRIVATE VELMORA_DEVELOPMENT=${development})
    target_include_directories(${name} PRIVATE "${GENERATED_DIR}")
endfunction()

velmora_build_mode(production_mode 0)
velmora_build_mode(development_mode 1)

# Makes a text file a constant of the target: velmora_embed_text(velmora_update handoff.sh HANDOFF_SCRIPT) gives
# velmora::HANDOFF_SCRIPT through #include "embedded/handoff.sh.h".
function(velmora_embed_text target file constant)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    file(READ "${path}" text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/embedded_text.h.in" "embedded/${name}.h" @ONLY)
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# Compiles the files under FOLDER that match PATTERN into the target, each as a brotli stream, as the table
# velmora::<symbol> (a host::EmbeddedFiles).
function(velmora_embed_files target symbol)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "FOLDER;PATTERN" "DEPENDS")
    find_program(BROTLI brotli REQUIRED)
    set(script "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -D "FOLDER=${arg_FOLDER}" -D "PATTERN=${arg_PATTERN}" -D SYMBOL=${symbol}
                -D "OUTPUT=${output}" -D "BROTLI=${BROTLI}" -D QUALITY=$<IF:$<CONFIG:Debug>,4,11> -P "${script}"
        DEPENDS ${arg_DEPENDS} "${script}"
        COMMENT "Embedding ${symbol}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
    set_source_files_properties("${output}" PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)
endfunction()
