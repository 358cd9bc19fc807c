/*
 * Checks that the URL parser normalises an address as browsers do, so that a comparison of hosts
 * cannot be misled by spelling. The tests cover the normal form, the choice of host, the errors
 * and the query values.
 */
#include "common/url.h"

#include "support/results.h"

namespace velmora {
namespace {

using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

TEST(Url, IsWrittenBackInItsNormalForm)
{
    // The default port is dropped, and "%2E%2e" acts as "..", so "/a/./b/%2E%2e/c d" becomes
    // "/a/c%20d". Hosts made of numbers may be hexadecimal, octal or shortened: in "0x7f.1" the
    // last number fills the remaining three bytes. The "/." in the last result keeps "//y" from
    // being read as a host.
    for (const auto& [text, normal] : Cases{
             {" \tHTTPS://Velmora.EXAMPLE:443\n", "https://velmora.example/"},
             {"https:velmora.example:0080/a/./b/%2E%2e/c d?q='é'#`",
                 "https://velmora.example:80/a/c%20d?q=%27%C3%A9%27#%60"},
             {"https://a/b/c/..", "https://a/b/"},
             {"https://a/../..//x", "https://a//x"},
             {"https://%76elmora.example", "https://velmora.example/"},
             {"https://0x7f.1", "https://127.0.0.1/"},
             {"https://017700000001.", "https://127.0.0.1/"},
             {"https://[0:0:1:0:0:0:A:0]:8", "https://[0:0:1::a:0]:8/"},
             {"https://[::1.2.3.4]", "https://[::102:304]/"},
             {"MAILTO:Support@Velmora.example?subject=a b", "mailto:Support@Velmora.example?subject=a%20b"},
             {"velmora://LocalHost/a\\b/../c", "velmora://LocalHost/c"},
             {"x:/..//y", "x:/.//y"},
         })
        EXPECT_EQ(must(Url::parse(text)).text(), normal) << text;
}

TEST(Url, FindsTheHostThatABrowserWould)
{
    // The host ends at the first slash, backslash, "?" or "#", and what precedes the last "@"
    // before that is user information. Line breaks are removed first.
    for (const auto& [text, host] : Cases{
             {"https://evil.test\\@velmora.example/", "evil.test"},
             {"https://velmora.example@evil.test/", "evil.test"},
             {"https://a@velmora.example:b@evil.test/", "evil.test"},
             {"https://evil.test#@velmora.example/", "evil.test"},
             {"https://evil.test?@velmora.example/", "evil.test"},
             {"https:\\\\/evil.test/velmora.example", "evil.test"},
             {"https://velmora.example\n.evil.test", "velmora.example.evil.test"},
         })
        EXPECT_EQ(must(Url::parse(text)).host, host) << text;
}

TEST(Url, SaysWhatIsWrong)
{
    // Port 65536 is one above the largest. In "a.09" the last label is numeric, so the host is
    // read as an IPv4 address and fails.
    for (const auto& [text, error] : Cases{
             {"velmora.example/a:b", "relative URL without a base"},
             {"", "relative URL without a base"},
             {"https://", "empty host"},
             {"https://user@/", "empty host"},
             {"https://a:65536", "invalid port number"},
             {"https://a:+1", "invalid port number"},
             {"https://1.2.3.256", "invalid IPv4 address"},
             {"https://a.09", "invalid IPv4 address"},
             {"https://[1::2::3]", "invalid IPv6 address"},
             {"https://[", "invalid IPv6 address"},
             {"https://a%2Fb", "invalid domain character"},
             {"https://v\u0435lmora.example", "invalid international domain name"},
         })
        EXPECT_EQ(error_of(Url::parse(text)), error) << text;
}

TEST(Url, DecodesQueryValues)
{
    // Names are decoded too, so "t%61sk" is "task", and the first of two equal names wins. A lone
    // "%" stays, and "flag" is empty rather than absent.
    const auto url = must(Url::parse("https://a/?flag&t%61sk=a+b%3D%&task=second#other=1"));
    EXPECT_EQ(url.query_value("task"), "a b=%");
    EXPECT_EQ(url.query_value("flag"), "");
    EXPECT_EQ(url.query_value("other"), std::nullopt);
    EXPECT_EQ(percent_encode("a&b=é ~"), "a%26b%3D%C3%A9%20~");
}

} // namespace
} // namespace velmora
