#include "json/redaction.h"

#include "common/text.h"
#include "crypto/sha256.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr auto MARKERS = std::to_array<std::string_view>({"authorization", "bearer", "token", "password", "secret",
    "content_key", "contentkey", "private_key", "privatekey"});
constexpr std::string_view BEARER = "bearer";
constexpr std::string_view REPLACEMENT = R"("[REDACTED]")";

constexpr std::string_view BLANKS = " \t";
constexpr std::string_view WHITE_SPACE = " \t\n\f\r";
constexpr std::string_view QUOTES = "\"'";
constexpr std::string_view SEPARATORS = ":=";
constexpr std::string_view DELIMITERS = " \n\r,]}";

bool names_a_secret(std::string_view lower_case_name)
{
    return std::ranges::any_of(MARKERS, [&](auto marker) { return lower_case_name.contains(marker); });
}

bool is_word_byte(char c)
{
    return is_ascii_alphanumeric(c) || c == '_' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

struct Span {
    size_t begin;
    size_t end;
};

// Finds the secrets of a text in one pass from front to back.
class SecretFinder {
public:
    explicit SecretFinder(std::string_view text)
        : text_(ascii_lower(text))
    {
    }

    std::optional<Span> next_secret(size_t from) const
    {
        for (auto word = word_at(from); word.begin < text_.size(); word = word_at(word.end)) {
            if (const auto value = value_named_by(word))
                return Span{*value, end_of_value(*value)};
            // At the end of a longer word too: in an escaped text it may follow "\n".
            if (const auto credential = view(word).ends_with(BEARER) ? credential_behind(word) : std::nullopt)
                return Span{word.end - BEARER.size(), end_of_value(*credential)};
        }
        return std::nullopt;
    }

private:
    std::string_view view(Span span) const { return std::string_view(text_).substr(span.begin, span.end - span.begin); }
    bool is_one_of(size_t at, std::string_view bytes) const { return at < text_.size() && bytes.contains(text_[at]); }
    bool ends_bare_value(size_t at) const { return at == text_.size() || is_one_of(at, DELIMITERS); }
    size_t skip(size_t at, std::string_view bytes) const
    {
        return std::min(text_.find_first_not_of(bytes, at), text_.size());
    }

    // What is no part of a word counts as a word of one byte, except that backslashes stay together.
    Span word_at(size_t begin) const
    {
        auto end = begin;
        while (end < text_.size() && is_word_byte(text_[end]))
            ++end;
        return {begin, end > begin ? end : std::max(begin + 1, skip(begin, "\\"))};
    }

    // Behind the quote that stands here. It is escaped where JSON is carried inside a string: {\"token\":\"abc\"}.
    std::optional<size_t> behind_quote(size_t at) const
    {
        const auto quote = skip(at, "\\");
        return is_one_of(quote, QUOTES) ? std::optional(quote + 1) : std::nullopt;
    }

    std::optional<size_t> value_named_by(Span word) const
    {
        if (!names_a_secret(view(word)))
            return std::nullopt;
        const auto separator = skip(behind_quote(word.end).value_or(word.end), BLANKS);
        if (!is_one_of(separator, SEPARATORS))
            return std::nullopt;
        return skip(separator + 1, WHITE_SPACE);
    }

    std::optional<size_t> credential_behind(Span scheme) const
    {
        const auto credential = skip(scheme.end, BLANKS);
        if (credential == scheme.end || ends_bare_value(credential))
            return std::nullopt;
        return credential;
    }

    // A bare value may itself announce a secret, as in "Bearer token: abc" or "token=a&password='b c'".
    // It then reaches to the end of that one.
    size_t end_of_value(size_t begin) const
    {
        for (auto at = begin;;) {
            if (const auto content = at == begin ? behind_quote(at) : std::nullopt)
                return end_of_quoted({at, *content});
            if (ends_bare_value(at))
                return at;
            const auto word = word_at(at);
            auto next = value_named_by(word);
            if (!next && (view(word).ends_with(BEARER) || view(word) == "basic"))
                next = credential_behind(word);
            begin = next.value_or(begin);
            at = next.value_or(word.end);
        }
    }

    // Each round of escaping doubles the backslashes before a quote and adds one, so their number tells the closing
    // quote from one inside the value.
    size_t end_of_quoted(Span opening) const
    {
        const auto escapes = opening.end - opening.begin - 1;
        size_t backslashes = 0;
        for (auto at = opening.end; at < text_.size(); ++at) {
            if (text_[at] == text_[opening.end - 1] && backslashes % (2 * escapes + 2) == escapes)
                return at + 1;
            backslashes = text_[at] == '\\' ? backslashes + 1 : 0;
        }
        return text_.size();
    }

    std::string text_;
};

json::Value summary_of(const json::Value& secret)
{
    const auto text = secret.as_string().value_or("");
    return json::Object{{"length", text.size()}, {"present", !is_blank(text)}, {"redacted", true},
        {"sha256Prefix", sha256_hex_prefix16(text)}};
}

} // namespace

std::string redact_secret_text(std::string_view text)
{
    const SecretFinder finder(text);
    std::string redacted;
    size_t done = 0;
    while (const auto secret = finder.next_secret(done)) {
        redacted.append(text, done, secret->begin - done).append(REPLACEMENT);
        done = secret->end;
    }
    return redacted.append(text, done);
}

json::Value redact_secret_json(const json::Value& value)
{
    if (value.is_array()) {
        json::Array elements;
        for (const auto& element : value.elements())
            elements.push_back(redact_secret_json(element));
        return elements;
    }
    if (value.is_object()) {
        json::Object members;
        for (const auto& [key, member] : value.members())
            members[key] = names_a_secret(ascii_lower(key)) ? summary_of(member) : redact_secret_json(member);
        return members;
    }
    return value;
}

json::Value redact_secret_document(const json::Value& document)
{
    if (const auto text = document.as_string())
        return redact_secret_text(*text);
    auto redacted = document;
    if (auto* elements = redacted.as_array())
        std::ranges::transform(*elements, elements->begin(), redact_secret_document);
    if (auto* members = redacted.as_object()) {
        for (auto& [key, member] : *members)
            member = names_a_secret(ascii_lower(key)) ? "[REDACTED]" : redact_secret_document(member);
    }
    return redacted;
}

std::string sha256_hex_prefix16(std::string_view text)
{
    return is_blank(text) ? "" : sha256_hex(text).substr(0, 16);
}

} // namespace velmora
