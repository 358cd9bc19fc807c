#pragma once

#include "json/value.h"

// What may carry a credential goes through one of these before it is logged, stored or exported. A secret is known by
// its name: a word or key that holds "token", "password", "private_key" or the like, in any case.
namespace velmora {

// Puts "[REDACTED]", with its quotes, in place of the value in `name: value` and `name=value`, and of `Bearer value`.
// All else stays as it is. It knows no JSON: what was a valid document need not be one afterwards.
std::string redact_secret_text(std::string_view text);

// Puts {length, present, redacted, sha256Prefix} in place of each secret member's value. Strings are not looked into.
json::Value redact_secret_json(const json::Value& value);

// For a document that leaves the computer, and stays valid JSON: every text in it is scrubbed, and a secret member
// keeps only "[REDACTED]", since a password could be guessed from its fingerprint.
json::Value redact_secret_document(const json::Value& document);

// Tells two secrets apart without showing them. Empty for a blank text.
std::string sha256_hex_prefix16(std::string_view text);

} // namespace velmora
