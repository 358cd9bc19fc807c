#include "runtime/launch.h"

#include "cloud/session.h"
#include "common/clock.h"
#include "common/product_id.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "os/files.h"
#include "packages/protected_package.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/launch_coordinator.h"
#include "runtime/product_window.h"
#include "runtime/runtime_cache.h"
#include "runtime/sessions.h"
#include "windowing/presence.h"

#include <algorithm>

namespace velmora {
namespace {

// Nothing when the caller has no key to give.
using ContentKeyHex = std::optional<std::string_view>;

ProtectedLaunchResult launched(
    std::string_view id, std::string name, std::string version, std::string release, std::string status)
{
    return {
        .launched = true,
        .product_id = std::string(id),
        .product_name = std::move(name),
        .version = std::move(version),
        .release = std::move(release),
        .window_label = product_window_label(id),
        .plaintext_written_to_disk = true,
        .status = std::move(status),
    };
}

Result<ProtectedLaunchResult> join_other_launch(host::App& app, std::string_view product_id)
{
    const auto window = find_product_window(app, product_id);
    if (!window)
        return fail("The protected product launch is already in progress.");
    TRY(bring_window_to_front(*window));
    return launched(product_id, "Protected Product", "", "",
        "Protected product launch was already active; the existing window was restored and focused.");
}

Result<ProtectedLaunchResult> return_to(host::Window& window, const ProductPackageRecord& record)
{
    TRY(bring_window_to_front(window));
    return launched(record.id, record.name, record.version, record.build_number.value_or(""),
        "Protected product is already running from its authenticated temporary runtime files.");
}

constexpr std::string_view INVALID_CONTRACT = "Installed product contract is invalid";

// The payload stays in memory, so what is decrypted is what the signature was checked against.
Result<ProtectedPackage> open_installed_package(const ProductPackageRecord& record)
{
    auto package = TRY(ProtectedPackage::open(installed_package_path(record), PayloadCheck::Keep,
        {
            .file = "Cannot open installed protected package",
            .archive = "Installed protected package is invalid",
            .contract = INVALID_CONTRACT,
        }));
    // An installed contract that does not read is told alone, not as one reason of a rejected package.
    const auto& errors = package.inspection().errors;
    const auto unreadable =
        std::ranges::find_if(errors, [](const auto& error) { return error.starts_with(INVALID_CONTRACT); });
    if (unreadable != errors.end())
        return fail("{}", *unreadable);
    TRY(package.require_accepted());
    if (!product_ids_match(package.inspection().product_id, record.id))
        return fail("Decrypted Product ID does not match the requested product.");
    return package;
}

Result<std::optional<SecretKey>> content_key_for(const ProtectedPackage& package, ContentKeyHex hex)
{
    if (!package.needs_content_key())
        return std::nullopt;
    if (!hex)
        return fail("This first-generation product starts only with its content key, which the Cloud does not issue.");
    return TRY(parse_content_key(*hex, "Launch content key"));
}

RuntimeSession new_session(
    std::string session_id, const ProductPackageRecord& record, const ProtectedPackageInspection& product)
{
    const uint64_t now = unix_time_secs();
    return {
        .session_id = std::move(session_id),
        .product_id = canonical_product_id(product.product_id),
        .product_name = product.product_name,
        .version = product.version,
        .release = product.release,
        .window_label = product_window_label(product.product_id),
        .started_at = now,
        .last_heartbeat_at = now,
        .state = "running",
        .build_number = record.build_number.value_or(""),
    };
}

Result<ProtectedLaunchResult> start(
    host::App& app, const ProductPackageRecord& record, ContentKeyHex content_key_hex, const std::stop_token& stop)
{
    auto package = TRY(open_installed_package(record));
    const auto content_key = TRY(content_key_for(package, content_key_hex));

    // Shared with the window, which keeps it until its run is over. A failed launch lets it go after its clean-up.
    const auto cache_in_use = std::make_shared<os::Hold>(
        TRY(hold_runtime_cache(record.id).context("Cannot create protected runtime folder")));
    const auto session_id = new_runtime_session_id();
    const auto folder = product_runtime_cache(record.id) / session_id;
    ScopeExit leave_nothing([&] { remove_runtime_folder(folder, "launch-failed"); });
    TRY(os::take_private_folder(folder).context("Cannot create protected runtime folder"));
    TRY(package.decrypt_into(folder, content_key, stop));

    const auto session = new_session(session_id, record, package.inspection());
    TRY(open_product_window(app, session, {.folder = folder, .cache_in_use = cache_in_use}, stop));
    leave_nothing.dismiss();

    return launched(session.product_id, session.product_name, session.version, session.release,
        "Protected product launched from an authenticated temporary runtime file. "
        "Runtime files are removed when the product window closes.");
}

Result<ProtectedLaunchResult> launch(host::App& app, std::string_view product_id, ContentKeyHex content_key_hex)
{
    const auto key = product_key(product_id);
    const auto stop = TRY(try_begin_launch(key));
    if (!stop)
        return join_other_launch(app, product_id);
    const ScopeExit free_slot([&] { end_launch(key); });

    const auto record = TRY(installed_protected_product(key));
    if (const auto window = find_product_window(app, key))
        return return_to(*window, record);
    auto started = start(app, record, content_key_hex, *stop);
    // Whichever step gave up, it gave up because of the stop.
    if (!started && stop->stop_requested())
        return fail("The protected product launch was stopped.");
    return started;
}

bool is_word_at(std::string_view text, size_t begin, size_t length)
{
    const auto in_word = [&](size_t i) {
        return i < text.size() && (is_ascii_alphanumeric(text[i]) || text[i] == '_');
    };
    return (begin == 0 || !in_word(begin - 1)) && !in_word(begin + length);
}

// The page signs the customer out when a launch error holds one of these words. Ours hold none, but a file name that
// they quote may ("session.js"). An invisible joiner breaks the word for the page and not for the reader.
Error without_sign_in_words(Error error)
{
    constexpr std::string_view WORD_JOINER = "\u2060";
    for (const std::string_view word :
        {"401", "authentication", "sign in", "sign-in", "signin", "session", "token", "unauthorised", "unauthorized"}) {
        const auto lower = ascii_lower(error.text);
        for (size_t at = lower.size(); at-- > 0;) {
            if (lower.compare(at, word.size(), word) == 0 && is_word_at(lower, at, word.size()))
                error.text.insert(at + 1, WORD_JOINER);
        }
    }
    return error;
}

} // namespace

Result<ProtectedLaunchResult> launch_installed_protected_product(
    host::App& app, std::string_view product_id, std::string_view content_key_hex)
{
    return launch(app, product_id, content_key_hex);
}

Result<ProtectedLaunchResult> launch_protected_product_with_cloud_grant(host::App& app, std::string_view product_id)
{
    TRY(authenticated_session("The Cloud session is not authenticated."));
    const auto result = launch(app, product_id, std::nullopt);
    return result ? result : without_sign_in_words(result.error());
}

} // namespace velmora
