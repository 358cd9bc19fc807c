#include "diagnostics/report_document.h"

#include "common/release.h"
#include "common/text.h"
#include "diagnostics/path_mask.h"
#include "json/redaction.h"
#include "os/files.h"
#include "os/folders.h"

#include <array>

namespace velmora {
namespace {

using json::Object;

struct LogExtract {
    const char* key;
    std::string_view file;
    size_t limit;
    LogShape shape;
};

constexpr size_t DOCUMENT_LIMIT = 128UZ * 1024;
constexpr size_t LOG_LIMIT = 256UZ * 1024;

constexpr auto LOG_EXTRACTS = std::to_array<LogExtract>({
    {"installationLog", "installation.log", LOG_LIMIT, LogShape::Lines},
    {"runtimeAudit", "protected-runtime-audit.jsonl", LOG_LIMIT, LogShape::Lines},
    {"runtimeCacheLifecycle", "runtime-cache-lifecycle.jsonl", LOG_LIMIT, LogShape::Lines},
    {"packageDownloadIntegrity", DOWNLOAD_INTEGRITY_FILE, DOCUMENT_LIMIT, LogShape::Document},
    {"protectedInstallation", "protected-installation-latest.json", DOCUMENT_LIMIT, LogShape::Document},
    {"releaseReconciliation", "authoritative-release-reconciliation.json", DOCUMENT_LIMIT, LogShape::Document},
    {"shortcutAuthority", "shortcut-authority.jsonl", LOG_LIMIT, LogShape::Lines},
});

// The longest end of the text that holds at most `limit` bytes and begins a line, so that no cut divides a path or a
// secret from what names it. Unless the text begins a line, its first byte only tells whether the next one does.
std::string_view newest_lines(std::string_view text, size_t limit, bool begins_line = true)
{
    if (begins_line && text.size() <= limit)
        return text;
    const auto end_of_cut_line = text.find('\n', text.size() > limit ? text.size() - limit - 1 : 0);
    return end_of_cut_line == std::string_view::npos ? std::string_view() : text.substr(end_of_cut_line + 1);
}

struct LogEnd {
    std::string text;
    uint64_t size;
    bool from_beginning;
};

// The logs only grow, so only their ends are read: the byte before the last `limit` tells whether a line begins there.
Result<LogEnd> read_end(const Path& path, size_t limit, LogShape shape)
{
    auto file = TRY(os::open_regular_file(path));
    const auto offset = TRY(file.seek_before_end(limit + 1));
    Bytes end(limit + 1);
    end.resize(TRY(file.read(end)));
    auto text = text_of(end);
    // A line may be appended while it is read, and a piece of a path in its written half would escape the mask.
    if (shape == LogShape::Lines)
        text = text.substr(0, text.rfind('\n') + 1);
    return LogEnd{std::string(text), offset + end.size(), offset == 0};
}

Object log_extracts(const Path& logs, const LocalPathMask& mask)
{
    Object extracts;
    for (const auto& [key, file, limit, shape] : LOG_EXTRACTS)
        extracts[key] = read_log_file_summary(logs / file, limit, shape, mask);
    return extracts;
}

// Member by member, so that nothing else of the session can ever get in.
Object authentication(const DiagnosticSnapshot& snapshot)
{
    const auto& session = snapshot.cloud_session;
    if (!session)
        return {{"authenticated", false}};
    return {
        {"authenticated", session->authenticated},
        {"email", snapshot.for_administrator() ? session->customer_email : ""},
        {"rememberMe", session->remember_me},
        {"userId", session->user_id},
        {"username", session->username},
    };
}

json::Value installation_authority(const DiagnosticSnapshot& snapshot)
{
    auto manifest = json::to_value(snapshot.installation);
    if (auto* members = manifest.as_object())
        members->erase("schemaVersion");
    return manifest;
}

Object platform(const DiagnosticSnapshot& snapshot)
{
    const auto executable = os::current_executable();
    return {
        {"currentExecutable", snapshot.for_administrator() && executable ? path_text(*executable) : json::Value()},
        {"debugBuild", false},
        {"programDataPath", snapshot.for_administrator() ? snapshot.workspace.base_path : WORKSPACE_PLACEHOLDER},
        {"programDataReady", snapshot.workspace.ready},
    };
}

json::Array collect_product_diagnostics(const DiagnosticSnapshot& snapshot)
{
    json::Array products;
    for (const auto& record : snapshot.products) {
        products.emplace_back(Object{
            {"id", record.id},
            {"installPath", snapshot.for_administrator() ? record.install_path.value_or("") : ""},
            {"installed", record.installed},
            {"integrityStatus", record.integrity_status},
            {"name", record.name},
            {"packageId", record.package_id},
            {"packageType", record.package_type},
            {"release", record.build_number},
            {"revision", record.revision},
            {"runtimeState", record.runtime_state},
            {"verified", record.verified},
            {"version", record.version},
        });
    }
    return products;
}

Object runtime(const DiagnosticSnapshot& snapshot)
{
    return {
        {"activeLaunchOperations", snapshot.launch_operations},
        {"activeSessions", json::to_value(snapshot.runtime_sessions)},
    };
}

} // namespace

Object read_log_file_summary(const Path& path, size_t limit, LogShape shape, const LocalPathMask& mask)
{
    if (!is_real_file(path))
        return {{"path", path_text(path)}, {"present", false}};
    const auto end = read_end(path, limit, shape);
    if (!end)
        return {{"path", path_text(path)}, {"present", true}, {"readError", end.error().text}};
    // Each cut falls where a line begins, so it divides no path; the second one is for a placeholder that is longer
    // than its folder.
    const auto newest = newest_lines(end->text, limit, end->from_beginning);
    const auto masked = mask.text(to_utf8_lossy(newest));
    const auto content = newest_lines(masked, limit);
    const bool whole = newest.size() == end->size && content.size() == masked.size();
    return {{"path", path_text(path)}, {"present", true}, {"content", std::string(content)}, {"truncated", !whole}};
}

json::Value diagnostic_report_document(
    const DiagnosticReport& report, const DiagnosticSnapshot& snapshot, const LocalPathMask& mask)
{
    const auto files = log_extracts(snapshot.logs, mask);
    return mask.document(redact_secret_document(Object{
        {"audience", report.audience},
        {"authentication", authentication(snapshot)},
        {"automaticSupportUploadEnabled", false},
        {"checks", json::to_value(report.checks)},
        {"failed", report.failed},
        {"files", files},
        {"generatedAt", report.generated_at},
        {"installationAuthority", installation_authority(snapshot)},
        {"latestIntegrity", snapshot.installed_integrity},
        {"latestPackageDownloadIntegrity", snapshot.download_integrity},
        {"latestProtectedInstallation", files.at("protectedInstallation")},
        {"milestone", "PUBLISHED RELEASE ROLLBACK"},
        {"overallStatus", report.overall_status},
        {"passed", report.passed},
        {"platform", platform(snapshot)},
        {"platformVersion", PLATFORM_VERSION},
        {"products", collect_product_diagnostics(snapshot)},
        {"readOnly", true},
        {"reportId", report.report_id},
        {"runtime", runtime(snapshot)},
        {"schemaVersion", report.schema_version},
        {"supportAttachmentReady", report.support_attachment_ready},
        {"warnings", report.warnings},
    }));
}

} // namespace velmora
