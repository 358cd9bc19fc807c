#pragma once

#include "common/file.h"
#include "json/json.h"
#include "os/files.h"

namespace velmora {

// Reads a JSON file whole. Errors begin "Cannot read <name>: " or "Invalid <name>: ". Every state file is replaced by
// a rename, so a link in its place is none of ours, and neither is a pipe, which would keep the reader waiting.
template <typename T = json::Value>
Result<T> read_state_file(const Path& path, std::string_view name)
{
    auto file = TRY(os::open_regular_file(path).context("Cannot read {}", name));
    const auto text = TRY(read_text_file(file).context("Cannot read {}", name));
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
