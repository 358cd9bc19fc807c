/*
 * Finds a file by its exact key and unpacks its Brotli stream into a new string. Nothing is
 * cached, so each read searches and decompresses again.
 */
#include "host/embedded_files.h"

#include "common/bytes.h"
#include "common/handle.h"

#include <brotli/decode.h>

#include <algorithm>

namespace velmora::host {
namespace {

std::optional<std::string> decompress(ByteView stream)
{
    const Handle<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    const uint8_t* input = stream.data();
    size_t input_left = stream.size();
    std::string content;
    for (;;) {
        // With no room offered, the output stays in the decoder's own buffer until
        // BrotliDecoderTakeOutput lends it out. That memory is good until the next decoder call,
        // so it is appended at once.
        size_t no_room = 0;
        const auto state =
            BrotliDecoderDecompressStream(decoder.get(), &input_left, &input, &no_room, nullptr, nullptr);
        size_t size = 0;
        const uint8_t* output = BrotliDecoderTakeOutput(decoder.get(), &size);
        content += text_of({output, size});
        if (state == BROTLI_DECODER_RESULT_SUCCESS)
            return content;
        // All input was given at the start, so a wish for more means a truncated stream.
        if (state != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            return std::nullopt;
    }
}

} // namespace

std::optional<std::string> read_embedded_file(EmbeddedFiles files, std::string_view key)
{
    const auto file = std::ranges::find(files, key, &EmbeddedFile::key);
    if (file == files.end())
        return std::nullopt;
    return decompress(bytes_of(file->brotli_stream));
}

} // namespace velmora::host
