#include "common/bytes.h"
#include "records/catalogue.h"
#include "records/download.h"

#include <cassert>

namespace velmora {
namespace {

// What was read can be written and read again, and a parsed value gives what its text gives.
template <typename T>
void check(std::string_view text, const Result<json::Value>& value)
{
    const auto from_text = json::parse<T>(text);
    const auto from_value = value ? json::from_value<T>(*value) : value.error();
    if (!from_text) {
        assert(from_text.error().text.contains(" at line "));
        return;
    }
    assert(!value || (from_value && *from_value == *from_text));
    assert(json::parse<T>(json::compact(*from_text)).value() == *from_text);
    assert(json::parse(json::pretty(*from_text)).value() == json::to_value(*from_text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = text_of({data, size});
    const auto value = json::parse(text);
    check<json::Value>(text, value);
    check<CloudProductManifest>(text, value);
    check<PackageReleaseEntry>(text, value);
    check<PackageDownloadGrantEnvelope>(text, value);

    // Unwrapping refuses and finds what reading does.
    const auto unwrapped = json::unwrap(text, "error");
    assert(unwrapped ? value.has_value() : !value && value.error() == unwrapped.error());
    assert(!value || json::parse(*unwrapped).value() == (value->find("error") ? (*value)["error"] : *value));

    // Skipping accepts all that reading accepts.
    assert(!value || json::parse<ReleaseTarget>(fmt::format(R"({{"skipped":{}}})", text)));
    return 0;
}

} // namespace velmora
