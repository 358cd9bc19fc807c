#include "os/shortcut_file.h"

#include "common/text.h"
#include "os/folders.h"

#include <unistd.h>

#include <algorithm>
#include <map>

// A desktop entry quotes twice: each word of the command by itself, and then every value as a whole.
namespace velmora::os {
namespace {

constexpr std::string_view MAIN_GROUP = "[Desktop Entry]";
constexpr uint64_t LARGEST_ENTRY = 64 * KIB;

// A character, and at the same place the letter that stands for it after a backslash.
constexpr std::string_view ESCAPED = "\\\n\r\t ";
constexpr std::string_view ESCAPE_LETTERS = "\\nrts";

std::string escape_value(std::string_view value)
{
    std::string text;
    for (const char c : value) {
        const size_t escape = ESCAPED.find(c);
        const bool inner_blank = c == ' ' && !text.empty();
        if (escape == std::string_view::npos || inner_blank)
            text += c;
        else
            text += {'\\', ESCAPE_LETTERS[escape]};
    }
    return text;
}

std::string unescape_value(std::string_view text)
{
    std::string value;
    for (size_t i = text.find_first_not_of(' '); i < text.size(); ++i) {
        const bool escape = text[i] == '\\' && i + 1 < text.size() && ESCAPE_LETTERS.contains(text[i + 1]);
        value += escape ? ESCAPED[ESCAPE_LETTERS.find(text[++i])] : text[i];
    }
    return value;
}

bool is_switch(std::string_view word)
{
    return word.starts_with("--") && std::ranges::all_of(word, [](char c) { return is_ascii_letter(c) || c == '-'; });
}

std::string quote_word(std::string_view word)
{
    if (is_switch(word))
        return std::string(word);

    std::string quoted = "\"";
    for (const char c : word) {
        if (std::string_view("\"`$\\").contains(c))
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

std::string quote_command(const Shortcut& shortcut)
{
    auto command = quote_word(shortcut.target.native());
    for (const auto& argument : shortcut.arguments)
        command.append(" ").append(quote_word(argument));
    return command;
}

// No words where a quote is left open, or where the desktop would fill something in ("%f").
std::vector<std::string> split_command(std::string_view command)
{
    std::vector<std::string> words;
    bool in_word = false;
    bool in_quotes = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' && !in_quotes) {
            in_word = false;
            continue;
        }
        if (!std::exchange(in_word, true))
            words.emplace_back();

        if (c == '"')
            in_quotes = !in_quotes;
        else if (c != '\\' && c != '%')
            words.back() += c;
        else if (i + 1 < command.size() && (c == '\\' || command[i + 1] == '%'))
            words.back() += command[++i];
        else
            return {};
    }
    return in_quotes ? std::vector<std::string>() : words;
}

std::map<std::string_view, std::string> main_group_of(std::string_view entry)
{
    std::map<std::string_view, std::string> values;
    bool in_main_group = false;
    for (const auto line : split_lines(entry)) {
        if (line.starts_with('['))
            in_main_group = line == MAIN_GROUP;
        else if (const size_t equals = line.find('='); in_main_group && equals != std::string_view::npos)
            values[trim(line.substr(0, equals))] = unescape_value(line.substr(equals + 1));
    }
    return values;
}

bool is_small_plain_file(const Path& file)
{
    return is_real_file(file) && size_of_file(file).value_or(0) <= LARGEST_ENTRY;
}

} // namespace

const std::string_view SHORTCUT_EXTENSION = ".desktop";
const std::string_view PLATFORM_EXECUTABLE_NAME = "velmora-desktop";

std::string encode_shortcut(const Shortcut& shortcut)
{
    const std::pair<std::string_view, std::string> values[] = {
        {"Type", "Application"},
        {"Name", shortcut.name},
        {"Exec", quote_command(shortcut)},
        {"Path", shortcut.working_folder},
        {"Icon", shortcut.icon},
        {"Terminal", "false"},
        {"X-Velmora-Product", shortcut.product},
    };
    auto entry = fmt::format("{}\n", MAIN_GROUP);
    for (const auto& [key, value] : values)
        entry += fmt::format("{}={}\n", key, escape_value(value));
    return entry;
}

std::optional<Shortcut> read_shortcut(const Path& file)
{
    if (!is_small_plain_file(file))
        return std::nullopt;
    const auto entry = read_file(file).value_or("");
    auto values = main_group_of(entry);
    if (values["Type"] != "Application")
        return std::nullopt;

    Shortcut shortcut{
        .name = values["Name"],
        .working_folder = values["Path"],
        .icon = values["Icon"],
        .product = values["X-Velmora-Product"],
    };
    if (const auto words = split_command(values["Exec"]); !words.empty()) {
        shortcut.target = words.front();
        shortcut.arguments.assign(words.begin() + 1, words.end());
    }
    return shortcut;
}

bool can_start_shortcut(const Path& file)
{
    return access(file.c_str(), X_OK) == 0;
}

std::vector<Path> program_folders()
{
    return {
        environment_variable("ProgramFiles").value_or("/opt"),
        environment_variable("ProgramFiles(x86)").value_or("/usr"),
    };
}

} // namespace velmora::os
