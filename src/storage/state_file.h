#pragma once

#include "common/file.h"
#include "json/json.h"

namespace velmora {

// Reads a JSON file whole. Errors begin "Cannot read <name>: " or "Invalid <name>: ".
template <typename T = json::Value>
Result<T> read_state_file(const Path& path, std::string_view name)
{
    const auto text = TRY(read_text_file(path).context("Cannot read {}", name));
    return json::parse<T>(text).context("Invalid {}", name);
}

// For a reader to whom a missing file and a damaged one are the same.
template <typename T = json::Value>
std::optional<T> try_read_state_file(const Path& path)
{
    auto record = read_state_file<T>(path, "state file");
    return record ? std::optional<T>(*std::move(record)) : std::nullopt;
}

} // namespace velmora
