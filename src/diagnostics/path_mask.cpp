#include "diagnostics/path_mask.h"

#include "common/bytes.h"
#include "common/text.h"
#include "json/json.h"

#include <algorithm>

namespace velmora {
namespace {

// What may go on a file's name; anything else ends a path in a text.
bool is_name_byte(char c)
{
    return is_ascii_alphanumeric(c) || c == '_' || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// In a JSON text a control character becomes letters and digits, however many backslashes stand before them: the
// folder in "failed:\n/home/ann" or "\\u001b/home/ann" begins a name all the same.
bool ends_escape(std::string_view text)
{
    constexpr std::string_view LETTERS = "bfnrt";
    if (text.size() >= 2 && text[text.size() - 2] == '\\' && LETTERS.contains(text.back()))
        return true;
    const auto code = text.substr(text.size() - std::min<size_t>(text.size(), 6));
    return code.starts_with("\\u")
        && std::ranges::all_of(code.substr(2), [](char c) { return hex_digit_value(c) >= 0; });
}

// Full stops that end a sentence end the path before them too: "/home/ann." names /home/ann, "/home/ann.old" does not.
bool ends_path(std::string_view text, size_t at)
{
    while (at < text.size() && text[at] == '.')
        ++at;
    return at == text.size() || !is_name_byte(text[at]);
}

} // namespace

LocalPathMask::LocalPathMask(const Path& workspace, const Path& home)
{
    for (const auto& [folder, placeholder] : {std::pair{workspace, WORKSPACE_PLACEHOLDER}, {home, "~"}}) {
        auto path = path_text(folder);
        while (path.ends_with('/'))
            path.pop_back();
        if (path.starts_with('/'))
            folders_.push_back({.forms = {std::move(path)}, .placeholder = placeholder});
    }
}

// A document kept as text in another one holds each folder escaped once for every level that it lies deep, so the
// folder is looked for in each escaped form that fits into the text. The forms are kept: an export masks many texts,
// and a folder with a quote or a backslash in it has forms about as long as the longest of them.
std::vector<LocalPathMask::Form> LocalPathMask::forms_within(size_t size) const
{
    std::vector<Form> forms;
    const std::scoped_lock lock(forms_mutex_);
    for (auto& [escaped_forms, placeholder, complete] : folders_) {
        while (!complete && escaped_forms.back().size() <= size) {
            const auto quoted = json::compact(json::Value(escaped_forms.back()));
            auto escaped = quoted.substr(1, quoted.size() - 2);
            complete = escaped.size() == escaped_forms.back().size();
            if (!complete)
                escaped_forms.push_back(std::move(escaped));
        }
        for (const auto& form : escaped_forms) {
            if (form.size() > size)
                break;
            forms.push_back({form, placeholder});
        }
    }
    std::ranges::sort(forms, std::ranges::greater(), [](const Form& form) { return form.path.size(); });
    return forms;
}

std::string LocalPathMask::text(std::string_view original) const
{
    const auto forms = forms_within(original.size());
    const auto form_at = [&](size_t at) {
        if (at > 0 && is_name_byte(original[at - 1]) && !ends_escape(original.substr(0, at)))
            return forms.end();
        return std::ranges::find_if(forms, [&](const Form& form) {
            return original.substr(at).starts_with(form.path) && ends_path(original, at + form.path.size());
        });
    };
    std::string masked;
    size_t done = 0;
    // Every folder begins with "/".
    for (auto at = original.find('/'); at != std::string_view::npos; at = original.find('/', at)) {
        if (const auto form = form_at(at); form != forms.end()) {
            masked.append(original, done, at - done).append(form->placeholder);
            done = at += form->path.size();
        } else {
            ++at;
        }
    }
    return masked.append(original, done);
}

json::Value LocalPathMask::document(const json::Value& original) const
{
    if (folders_.empty())
        return original;
    if (const auto string = original.as_string())
        return text(*string);
    if (original.is_array()) {
        json::Array elements;
        for (const auto& element : original.elements())
            elements.push_back(document(element));
        return elements;
    }
    if (original.is_object()) {
        json::Object members;
        for (const auto& [key, member] : original.members())
            members.emplace(text(key), document(member));
        return members;
    }
    return original;
}

} // namespace velmora
