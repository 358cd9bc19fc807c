/*
 * Runs the diagnosis from start to finish and leaves its result as a ZIP in the Downloads folder.
 * The audience word settles what the snapshot is taken for, and from then on the snapshot itself
 * answers whether an administrator is asking. The checks become a DiagnosticReport, which is
 * written beside a README into the ZIP. The path goes into the report only once the ZIP exists,
 * and a line in the installation log closes the run. A snapshot, folder or ZIP that fails ends the
 * run with that error.
 */
#include "diagnostics/diagnostic_export.h"

#include "archive/zip_writer.h"
#include "common/clock.h"
#include "common/release.h"
#include "common/text.h"
#include "diagnostics/checks.h"
#include "diagnostics/path_mask.h"
#include "diagnostics/pipeline_checks.h"
#include "diagnostics/report_document.h"
#include "embedded/export-readme.txt.h"
#include "os/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"

#include <array>

namespace velmora {
namespace {

// Case and outer blanks don't matter, so " Admin " is the administrator. An empty or unknown word
// falls to the client, who gets fewer rows and masked paths.
Audience audience_named(std::string_view text)
{
    const auto word = ascii_lower(trim(text));
    return word == "admin" || word == "developer" || word == "administrator" ? Audience::Administrator
                                                                             : Audience::Client;
}

// The report's id, its time and its file's name all come from one reading of the clock.
struct Stamp {
    // "Admin" or "Client": it goes as it is into the file's name and in capitals into the report's
    // id.
    std::string_view label;
    uint64_t seconds;
};

// Looks for a free name: with "X.zip" taken it tries "X (1).zip", then "X (2).zip". Two exports
// share a stem only if they have the same label and the same second. The name must keep its prefix
// and ".zip", or open_diagnostic_zip refuses the file.
Result<Path> choose_zip_path(const Stamp& stamp)
{
    constexpr int LAST_NUMBER = 9999;

    const auto downloads = os::downloads_folder();
    if (!downloads)
        return fail("Cannot resolve the Windows Downloads folder: unknown path");
    TRY(make_folders(*downloads).context("Cannot prepare the Windows Downloads folder"));

    const auto stem =
        fmt::format("{}{}_M4.6.1.1_{}_unix-{}", DIAGNOSTIC_ZIP_PREFIX, PLATFORM_VERSION, stamp.label, stamp.seconds);
    const auto numbered = [&](int number) {
        return *downloads / (number == 0 ? stem + ".zip" : fmt::format("{} ({}).zip", stem, number));
    };
    for (int number = 0; number <= LAST_NUMBER; ++number) {
        if (!path_exists(numbered(number)))
            return numbered(number);
    }
    // With all 10,000 names taken, the plain one is used again and write_zip replaces that file.
    return numbered(0);
}

// One failure outweighs any number of warnings: one FAIL and three WARNING rows give "FAILED", a
// lone WARNING gives "PASSED_WITH_WARNINGS". A list without either, even an empty one, has passed.
std::string overall_status(const std::vector<DiagnosticCheck>& checks)
{
    if (count_checks(checks, CHECK_FAIL) > 0)
        return "FAILED";
    return count_checks(checks, CHECK_WARNING) > 0 ? "PASSED_WITH_WARNINGS" : "PASSED";
}

// Leaves downloads_zip_path unset, since no file has been chosen yet. The status and the three
// counts come from the same list of checks, so they agree with the rows.
DiagnosticReport diagnose(const DiagnosticSnapshot& snapshot, const Stamp& stamp)
{
    const auto checks = check_protected_pipeline(snapshot);
    return {
        .schema_version = 1,
        .audience = snapshot.for_administrator() ? "administrator" : "client",
        .generated_at = unix_timestamp_label(stamp.seconds),
        .report_id = fmt::format(
            "QZDIAG-{}-{}-{}", replace_all(PLATFORM_VERSION, ".", ""), ascii_upper(stamp.label), stamp.seconds),
        .overall_status = overall_status(checks),
        .passed = count_checks(checks, CHECK_PASS),
        .warnings = count_checks(checks, CHECK_WARNING),
        .failed = count_checks(checks, CHECK_FAIL),
        .support_attachment_ready = true,
        .checks = checks,
    };
}

std::string readme_for(const DiagnosticReport& report)
{
    const auto text =
        fmt::format(EXPORT_README, fmt::arg("report_id", report.report_id), fmt::arg("audience", report.audience),
            fmt::arg("status", report.overall_status), fmt::arg("version", PLATFORM_VERSION));
    // The template has to use bare "\n": a "\r\n" in it would come out as "\r\r\n".
    return replace_all(text, "\n", "\r\n");
}

// The administrator's mask holds no folder and so changes nothing. An unknown home folder becomes
// an empty path, which the mask passes over, while the workspace is still masked.
LocalPathMask path_mask_for(const DiagnosticSnapshot& snapshot)
{
    if (snapshot.for_administrator())
        return {};
    return {snapshot.root, os::home_folder().value_or("")};
}

Result<> write_zip(const Path& path, const DiagnosticReport& report, const DiagnosticSnapshot& snapshot)
{
    const auto mask = path_mask_for(snapshot);
    // The report's document applies the mask itself, but the README is plain text and has to be
    // masked here. The ZIP is complete in memory before the file in Downloads is touched.
    const auto members = std::to_array<ZipMember>({
        {"diagnostic-report.json", json::pretty(diagnostic_report_document(report, snapshot, mask))},
        {"README.txt", mask.text(readme_for(report))},
    });
    const auto zip = TRY(make_zip(members).context("Cannot finalize protected pipeline diagnostic ZIP"));
    // It tells of the customer's computer, so it is as private as its entries say they are.
    return replace_file(path, zip, {.access = os::Access::OwnerOnly})
        .context("Cannot create protected pipeline diagnostic ZIP in Windows Downloads");
}

} // namespace

Result<DiagnosticReport> run_protected_pipeline_diagnostics(std::string_view audience)
{
    const auto snapshot = TRY(take_diagnostic_snapshot(audience_named(audience)));
    const Stamp stamp{snapshot.for_administrator() ? "Admin" : "Client", unix_time_secs()};
    auto report = diagnose(snapshot, stamp);

    const auto zip_path = TRY(choose_zip_path(stamp));
    TRY(write_zip(zip_path, report, snapshot));
    report.downloads_zip_path = path_text(zip_path);

    // The ZIP is already written, so its own copy of the installation log can't hold this line.
    best_effort(append_installation_log(snapshot.root,
        fmt::format(
            "M1 protected pipeline diagnostics completed for {}: {}. Report ID: {}. Windows Downloads export: {}",
            report.audience, report.overall_status, report.report_id, report.downloads_zip_path)));
    return report;
}

} // namespace velmora
