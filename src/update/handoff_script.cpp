/*
 * Fills the hand-off's values into a PowerShell or a POSIX shell template. A Dialect binds each
 * template to its file name and to the quoting rule of its language, and fill_in passes each value
 * through that rule, so the two cannot be mixed up.
 */
#include "update/handoff_script.h"

#include "common/text.h"
#include "embedded/run-verified-platform-update.ps1.h"
#include "embedded/run-verified-platform-update.sh.h"

#include <algorithm>

namespace velmora {
namespace {

// Both templates put every text between single quotes, where only a quote has a meaning.
std::string escape_for_shell(std::string_view value)
{
    // Nothing can be escaped within single quotes, so the text is closed, an escaped quote added
    // and the text opened again: it's becomes it'\''s.
    return replace_all(value, "'", R"('\'')");
}

// PowerShell reads two quotes in a row as one literal quote, so it's becomes it''s.
std::string escape_for_powershell(std::string_view value)
{
    auto text = to_utf8_lossy(value);
    // PowerShell takes the typographic single quotes for quotes too.
    for (const std::string_view quote : {"'", "\u2018", "\u2019", "\u201a", "\u201b"})
        text = replace_all(text, quote, fmt::format("{0}{0}", quote));
    return text;
}

struct Dialect {
    std::string_view file_name;
    std::string_view form;
    std::string (*escape)(std::string_view);
};

constexpr Dialect POWERSHELL = {"run-verified-platform-update.ps1", POWERSHELL_HANDOFF_TEMPLATE, escape_for_powershell};
constexpr Dialect POSIX_SHELL = {"run-verified-platform-update.sh", SHELL_HANDOFF_TEMPLATE, escape_for_shell};

struct Substitution {
    std::string_view placeholder;
    std::string value;
};

// In one pass, so that a value which looks like a placeholder is not filled in again.
std::string fill_in(const Dialect& dialect, std::initializer_list<Substitution> substitutions)
{
    std::string text;
    // Each round takes one character or one whole placeholder off the front, so the loop ends.
    // With process 4321, "wait {PID}" copies five characters, then adds 4321 and skips the other
    // five.
    for (auto rest = dialect.form; !rest.empty();) {
        const auto* match =
            std::ranges::find_if(substitutions, [&](const auto& each) { return rest.starts_with(each.placeholder); });
        // A brace that starts no known placeholder is copied like other text, which keeps the
        // script's own braces.
        if (match == substitutions.end()) {
            text += rest.front();
            rest.remove_prefix(1);
        } else {
            text += dialect.escape(match->value);
            rest.remove_prefix(match->placeholder.size());
        }
    }
    return text;
}

} // namespace

HandoffScript make_handoff_script(os::ScriptLanguage language, const HandoffValues& values)
{
    const auto& dialect = language == os::ScriptLanguage::PowerShell ? POWERSHELL : POSIX_SHELL;
    auto text = fill_in(dialect,
        {
            {"{PID}", std::to_string(values.process_id)},
            {"{INSTALLER}", values.installer.string()},
            {"{INSTALLER_SHA256}", values.installer_sha256},
            {"{CURRENT_EXE}", values.current_executable.string()},
            {"{BACKUP_EXE}", values.snapshot.string()},
            {"{REPORT_PATH}", values.report.string()},
            {"{TARGET_VERSION}", values.target_version},
        });
    return {dialect.file_name, std::move(text)};
}

} // namespace velmora
