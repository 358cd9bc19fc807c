# Run by velmora_embed_files.

file(GLOB_RECURSE names RELATIVE "${FOLDER}" "${FOLDER}/${PATTERN}")
set(entries "")
foreach(name IN LISTS names)
    execute_process(
        COMMAND "${BROTLI}" --force --no-copy-stat --quality=${QUALITY} "--output=${OUTPUT}.br" "${FOLDER}/${name}"
        COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${OUTPUT}.br" digits HEX)
    string(REGEX REPLACE ".." "\\\\x\\0" bytes "${digits}")
    string(APPEND entries "    {\"/${name}\"sv, \"${bytes}\"sv},\n")
endforeach()

file(WRITE "${OUTPUT}" "#include \"host/embedded_files.h\"

using namespace std::string_view_literals;

namespace velmora {

constexpr host::EmbeddedFile FILES[] = {
${entries}};

extern constinit const host::EmbeddedFiles ${SYMBOL} = FILES;

} // namespace velmora
")
