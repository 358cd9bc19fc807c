#pragma once

#include "common/file.h"
#include "json/value.h"

#include <deque>
#include <mutex>

namespace velmora {

inline constexpr std::string_view WORKSPACE_PLACEHOLDER = "[LOCAL PLATFORM DATA]";

// A client's export goes to Support, who need to learn neither the customer's login name nor where the workspace
// lies: the workspace becomes WORKSPACE_PLACEHOLDER and the home folder "~" in every text. A folder counts only as a
// whole name, so /home/ann leaves /home/anna alone, and the longer folder goes first. "/" and a relative or empty
// folder are no folder to mask. A folder is also found as a JSON text escapes it, however often. Without folders the
// mask changes nothing.
class LocalPathMask {
public:
    LocalPathMask() = default;
    LocalPathMask(const Path& workspace, const Path& home);

    // Any thread may call these.
    std::string text(std::string_view original) const;
    // Keys too: a parsed log may name things by their paths.
    json::Value document(const json::Value& original) const;

private:
    struct Form {
        std::string_view path;
        std::string_view placeholder;
    };

    // A folder, then as a JSON text escapes it once more at each step, as far as the texts so far asked for.
    struct Folder {
        std::deque<std::string> forms; // One added leaves the others where they are.
        std::string_view placeholder;
        bool complete = false; // Escaping changes the last form no more.
    };

    std::vector<Form> forms_within(size_t size) const;

    mutable std::mutex forms_mutex_;
    mutable std::vector<Folder> folders_;
};

} // namespace velmora
