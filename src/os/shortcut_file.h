#pragma once

#include "common/file.h"

#include <optional>
#include <string>
#include <vector>

// The file that puts a program on the Desktop, and where a program that deserves one is installed.
namespace velmora::os {

struct Shortcut {
    std::string name;
    Path target;
    std::vector<std::string> arguments;
    Path working_folder;
    Path icon;
    // Tells whose shortcut it is, also after its command was damaged. Empty in a shortcut of another program.
    std::string product;

    bool operator==(const Shortcut&) const = default;
};

extern const std::string_view SHORTCUT_EXTENSION;

// The file's content. Whatever a member holds, it stays that member's value.
std::string encode_shortcut(const Shortcut& shortcut);

// Nothing for a link, a folder or a file of another kind. A command that cannot be understood reads as none.
std::optional<Shortcut> read_shortcut(const Path& file);

// Whether the desktop would start the shortcut rather than show its text.
bool can_start_shortcut(const Path& file);

// The Platform's file name, and the folders below which an installed copy lies.
extern const std::string_view PLATFORM_EXECUTABLE_NAME;
std::vector<Path> program_folders();

} // namespace velmora::os
