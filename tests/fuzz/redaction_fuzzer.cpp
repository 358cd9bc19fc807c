#include "common/bytes.h"
#include "common/text.h"
#include "json/redaction.h"

#include <cassert>

namespace velmora {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = text_of({data, size});
    const auto redacted = redact_secret_text(text);
    assert(redact_secret_text(redacted) == redacted);
    assert(is_utf8(redacted) || !is_utf8(text));

    // Whatever a quoted secret holds, none of it stays and nothing behind it goes.
    const auto escaped = replace_all(replace_all(text, "\\", "\\\\"), "\"", "\\\"");
    assert(redact_secret_text("token=\"" + escaped + "\" end") == R"(token="[REDACTED]" end)");
    return 0;
}

} // namespace velmora
