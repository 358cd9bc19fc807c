#include "host/origins.h"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// What is left of an address is written into a log that goes to Support.
TEST(Origins, OfAnAddressHoldNothingOfItsUserPathQueryOrData)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"data:text/plain,The%20customer's%20notes", "data:"},
        {"blob:velmora-product://saver/5f0c9d1e-3a41-4c8e-9b57-0c1d2e3f4a5b", "blob:velmora-product://saver"},
        {"blob:null/5f0c9d1e", "blob:"},
        {"https://ada:correct%20horse@example.com:8443/file.txt?token=abc#top", "https://example.com:8443"},
        {"https://a%40b@c@example.com/", "https://example.com"},
        {"http://[::1]:8080/notes.txt", "http://[::1]:8080"},
        {"https://example.com?signature=abc", "https://example.com"},
        {"https://example.com#secret", "https://example.com"},
        {"velmora://localhost/index.html", "velmora://localhost"},
        {"about:blank", "about:"},
        {"no address", ""},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(origin_of(url), origin) << url;
}

} // namespace
} // namespace velmora::host
