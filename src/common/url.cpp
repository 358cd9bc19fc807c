#include "common/url.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/url_host.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr auto npos = std::string_view::npos;

// Schemes in which the standard requires a host and reads a backslash as a slash.
struct SpecialScheme {
    std::string_view name;
    uint16_t default_port;
};
constexpr auto SPECIAL_SCHEMES =
    std::to_array<SpecialScheme>({{"https", 443}, {"http", 80}, {"wss", 443}, {"ws", 80}, {"ftp", 21}});

// What each part escapes besides control characters and everything outside ASCII.
constexpr std::string_view FRAGMENT_ESCAPES = " \"<>`";
constexpr std::string_view QUERY_ESCAPES = " \"#<>";
constexpr std::string_view SPECIAL_QUERY_ESCAPES = " \"#<>'";
constexpr std::string_view PATH_ESCAPES = " \"#<>?^`{}";
constexpr std::string_view USER_ESCAPES = " \"#<>?^`{}/:;=@[\\]|";
constexpr std::string_view COMPONENT_ESCAPES = " \"#<>?^`{}/:;=@[\\]|$%&+,!'()*";

std::string escape(std::string_view text, std::string_view escapes)
{
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte > 0x7e || escapes.contains(c))
            escaped += fmt::format("%{:02X}", byte);
        else
            escaped += c;
    }
    return escaped;
}

std::string without_ignored_characters(std::string_view text)
{
    const auto is_padding = [](char c) { return static_cast<uint8_t>(c) <= ' '; };
    while (!text.empty() && is_padding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_padding(text.back()))
        text.remove_suffix(1);
    auto kept = to_utf8_lossy(text);
    std::erase_if(kept, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return kept;
}

// Cuts the text at the position of a mark, and gives what followed the mark.
std::optional<std::string_view> cut(std::string_view& text, size_t mark)
{
    if (mark == npos)
        return std::nullopt;
    const auto tail = text.substr(mark + 1);
    text = text.substr(0, mark);
    return tail;
}

bool is_scheme(std::string_view text)
{
    const auto is_scheme_character = [](char c) {
        return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
    };
    return !text.empty() && is_ascii_letter(text[0]) && std::ranges::all_of(text, is_scheme_character);
}

const SpecialScheme* find_special_scheme(std::string_view name)
{
    const auto* found = std::ranges::find(SPECIAL_SCHEMES, name, &SpecialScheme::name);
    return found == SPECIAL_SCHEMES.end() ? nullptr : found;
}

Result<> read_authority(Url& url, std::string_view authority, const SpecialScheme* special)
{
    auto credentials = authority;
    const auto after_credentials = cut(credentials, credentials.rfind('@'));
    if (after_credentials) {
        url.password = escape(cut(credentials, credentials.find(':')).value_or(""), USER_ESCAPES);
        url.username = escape(credentials, USER_ESCAPES);
    }

    auto host = after_credentials.value_or(authority);
    const auto port = cut(host, host.find(':', host.starts_with('[') ? host.find(']') : 0));
    if (host.empty() && (special || after_credentials || port))
        return fail("empty host");
    url.host = special ? TRY(parse_url_host(host)) : escape(TRY(parse_opaque_url_host(host)), "");

    if (port && !port->empty()) {
        url.port = parse_integer<uint16_t>(*port);
        if (!url.port)
            return fail("invalid port number");
        if (special && url.port == special->default_port)
            url.port.reset();
    }
    return {};
}

// The path begins with a slash.
std::string without_dot_segments(std::string_view path)
{
    const auto segments = split(path.substr(1), '/');
    std::string normal;
    for (const auto& segment : segments) {
        const auto dots = replace_all(ascii_lower(segment), "%2e", ".");
        if (dots == ".." && !normal.empty())
            normal.erase(normal.rfind('/'));
        if (dots != "." && dots != "..")
            normal += '/' + escape(segment, PATH_ESCAPES);
        else if (&segment == &segments.back())
            normal += '/';
    }
    return normal;
}

// What stands between the scheme and the query.
Result<> read_hierarchy(Url& url, std::string_view text, const SpecialScheme* special)
{
    if (special || text.starts_with("//")) {
        text.remove_prefix(special ? std::min(text.find_first_not_of('/'), text.size()) : 2);
        const auto authority = text.substr(0, text.find('/'));
        TRY(read_authority(url, authority, special));
        text.remove_prefix(authority.size());
    }
    if (text.starts_with('/'))
        url.path = without_dot_segments(text);
    else
        url.path = special ? "/" : escape(text, "");
    // At the end of a URL a blank would be lost on the next reading.
    if (url.path.ends_with(' '))
        url.path.replace(url.path.size() - 1, 1, "%20");
    return {};
}

std::string form_decode(std::string_view text)
{
    return to_utf8_lossy(percent_decode(replace_all(text, "+", " ")));
}

} // namespace

Result<Url> Url::parse(std::string_view text)
{
    const auto cleaned = without_ignored_characters(text);
    std::string_view scheme = cleaned;
    auto rest = cut(scheme, scheme.find(':'));
    if (!rest || !is_scheme(scheme))
        return fail("relative URL without a base");

    Url url{.scheme = ascii_lower(scheme)};
    const auto* special = find_special_scheme(url.scheme);
    if (const auto tail = cut(*rest, rest->find('#')))
        url.fragment = escape(*tail, FRAGMENT_ESCAPES);
    if (const auto tail = cut(*rest, rest->find('?')))
        url.query = escape(*tail, special ? SPECIAL_QUERY_ESCAPES : QUERY_ESCAPES);
    TRY(read_hierarchy(url, special ? replace_all(*rest, "\\", "/") : std::string(*rest), special));
    return url;
}

std::string Url::text() const
{
    std::string written = scheme + ':';
    if (host) {
        written += "//";
        if (!username.empty() || !password.empty())
            written += password.empty() ? username + '@' : fmt::format("{}:{}@", username, password);
        written += port ? fmt::format("{}:{}", *host, *port) : *host;
    } else if (path.starts_with("//")) {
        written += "/."; // Or the path would read as a host.
    }
    written += path;
    if (query)
        written += '?' + *query;
    if (fragment)
        written += '#' + *fragment;
    return written;
}

std::optional<std::string> Url::query_value(std::string_view name) const
{
    if (!query)
        return std::nullopt;
    for (auto pair : split(*query, '&')) {
        const auto value = cut(pair, pair.find('='));
        if (form_decode(pair) == name)
            return form_decode(value.value_or(""));
    }
    return std::nullopt;
}

std::string percent_decode(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && is_hex(text.substr(i + 1, 2), 2)) {
            bytes += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string percent_encode(std::string_view text)
{
    return escape(text, COMPONENT_ESCAPES);
}

} // namespace velmora
