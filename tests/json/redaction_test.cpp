#include "json/redaction.h"

#include "common/text.h"
#include "json/json.h"
#include "support/results.h"

namespace velmora {
namespace {

// "#" stands for the replacement.
void expect_redactions(std::initializer_list<std::pair<std::string_view, std::string_view>> cases)
{
    for (const auto& [text, pattern] : cases) {
        const auto expected = replace_all(pattern, "#", R"("[REDACTED]")");
        EXPECT_EQ(redact_secret_text(text), expected) << text;
        EXPECT_EQ(redact_secret_text(expected), expected) << "again: " << text;
    }
}

TEST(Redaction, TextAndJsonKnowTheSameNames)
{
    for (const std::string name : {"Authorization", "BEARER", "accessToken", "refresh_token", "X-Token-Id",
             "mypassword_hint", "secretary", "content_key", "contentKey", "private_key", "PrivateKeyHex"}) {
        EXPECT_EQ(redact_secret_text("é " + name + "=abc def"), "é " + name + R"(="[REDACTED]" def)");
        EXPECT_EQ(redact_secret_json(json::Object{{name, "abc"}})[name]["redacted"].as_bool(), true) << name;
    }
}

TEST(Redaction, OnlyASeparatorRightBehindTheNameCounts)
{
    expect_redactions({
        {"", ""},
        {"password=x at 12:30", "password=# at 12:30"},
        {"The password was wrong: try again", "The password was wrong: try again"},
        {"token\n: next line", "token\n: next line"},
        {"publicKey=abc key: value", "publicKey=abc key: value"},
        {"{\"token\" \t:\n  \"abc\", 'secret'=1}", "{\"token\" \t:\n  #, 'secret'=#}"},
        {"token: a token: a-much-longer-value-than-the-replacement token=b", "token: # token: # token=#"},
    });
}

TEST(Redaction, ReplacesTheWholeValueAndNoMore)
{
    expect_redactions({
        {"token=a\tb c", "token=# c"},
        {"[token=a],{token=b},token=c,token=d\r\ntoken=e\nf", "[token=#],{token=#},token=#,token=#\r\ntoken=#\nf"},
        {"token=,secret: ", "token=#,secret: #"},
        {"token:", "token:#"},
        {R"(token="a\" b" c)", "token=# c"},
        {R"(token="a\\" b")", R"(token=# b")"},
        {"token='a \" b' c", "token=# c"},
        {"token=\"never closed, at all\nhere\\", "token=#"},
        {R"("{\"token\":\"a \\\" b\\\\\",\"id\":7}")", R"("{\"token\":#,\"id\":7}")"},
    });
}

TEST(Redaction, ASchemeGoesWithItsCredential)
{
    expect_redactions({
        {"Authorization: Bearer abc\nHost: x", "Authorization: #\nHost: x"},
        {"authorization=basic  \"a b\" c", "authorization=# c"},
        {R"({"Authorization": "Bearer abc", "id": 7})", R"({"Authorization": #, "id": 7})"},
        {"sent Bearer abc.def twice", "sent # twice"},
        {R"(refused\nBearer abc)", R"(refused\n#)"},
        {"a Basic plan for the bearer \nof it", "a Basic plan for the bearer \nof it"},
    });
}

TEST(Redaction, AValueCannotHideTheNameOfTheNextSecret)
{
    expect_redactions({
        {"Bearer token: abc def", "# def"},
        {"invalid token: password = abc def", "invalid token: # def"},
        {"?token=a&password='b c' d", "?token=# d"},
        {R"(token="my secret:" next)", "token=# next"},
    });
}

TEST(Redaction, JsonSummarisesSecretsAtAnyDepthAndLeavesTheRest)
{
    const auto document = must(json::parse(R"({"list": [{"token": "abc", "note": "password: x"}, 1.5],
        "secret": {"token": "abc"}, "password": "\u3000"})"));

    EXPECT_EQ(redact_secret_json(document), must(json::parse(R"({
        "list": [{"token": {"length": 3, "present": true, "redacted": true, "sha256Prefix": "ba7816bf8f01cfea"},
                  "note": "password: x"}, 1.5],
        "secret": {"length": 0, "present": false, "redacted": true, "sha256Prefix": ""},
        "password": {"length": 3, "present": false, "redacted": true, "sha256Prefix": ""}})")));
    EXPECT_NE(sha256_hex_prefix16(" abc"), sha256_hex_prefix16("abc"));
}

} // namespace
} // namespace velmora
