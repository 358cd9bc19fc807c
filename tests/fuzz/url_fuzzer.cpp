#include "common/bytes.h"
#include "common/url.h"

#include <cstdlib>

// The guards look at the parsed URL and hand on its text, so that text must parse to the very same URL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    if (const auto url = Url::parse(text_of({data, size}))) {
        const auto again = Url::parse(url->text());
        if (!again || again->host != url->host || again->text() != url->text())
            std::abort();
        static_cast<void>(url->query_value("task"));
    }
    return 0;
}
