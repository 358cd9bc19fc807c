#pragma once

#include "json/json.h"

namespace velmora {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // Without the dot.
};

template <>
inline constexpr auto json::schema<FileFilter> = json::record(
    "DialogFilter",
    json::required("name", &FileFilter::name),
    json::required("extensions", &FileFilter::extensions));

// What the page asks of the dialog in which the customer picks files.
struct FileDialogOptions {
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
};

template <>
inline constexpr auto json::schema<FileDialogOptions> = json::record(
    "OpenDialogOptions",
    json::defaulted("multiple", &FileDialogOptions::multiple),
    json::defaulted("directory", &FileDialogOptions::directory),
    json::nullable("title", &FileDialogOptions::title),
    json::defaulted("filters", &FileDialogOptions::filters));

} // namespace velmora
