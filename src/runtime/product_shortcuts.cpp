#include "runtime/product_shortcuts.h"

#include "common/text.h"
#include "registry/product_registry.h"
#include "shortcuts/desktop_shortcut.h"

#include <atomic>

namespace velmora {
namespace {

std::atomic<bool> SHORTCUT_RECOVERY_DONE;

bool wants_shortcut(const ProductPackageRecord& record)
{
    return is_installed_protected_product(record) && record.verified
        && equals_ignoring_case(record.package_type, PACKAGE_TYPE_CURRENT);
}

uint64_t& count_for(const Result<DesktopShortcutResult>& outcome, ShortcutRecoverySummary& summary)
{
    if (!outcome)
        return summary.failed;
    if (outcome->created)
        return summary.created;
    return outcome->repaired ? summary.repaired : summary.already_valid;
}

} // namespace

Result<DesktopShortcutResult> create_product_desktop_shortcut(std::string_view product_id)
{
    const auto key = TRY(shortcut_product_key(product_id));
    const auto record = TRY(installed_protected_product(key));
    return ensure_product_shortcut(key, record.name);
}

ShortcutRecoverySummary recover_installed_product_shortcuts()
{
    if (SHORTCUT_RECOVERY_DONE.exchange(true))
        return {.status = "Shortcut recovery was already completed for this Platform session."};

    ShortcutRecoverySummary summary;
    for (const auto& record : read_product_registry().products) {
        if (!wants_shortcut(record))
            continue;
        ++summary.attempted;
        ++count_for(ensure_product_shortcut(record.id, record.name), summary);
    }
    summary.status = fmt::format("Shortcut recovery complete: {} created, {} repaired, {} already valid, {} failed.",
        summary.created, summary.repaired, summary.already_valid, summary.failed);
    return summary;
}

} // namespace velmora
