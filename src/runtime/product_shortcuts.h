#pragma once

#include "common/result.h"
#include "records/runtime.h"

// Desktop shortcuts of the products in the registry.
namespace velmora {

Result<DesktopShortcutResult> create_product_desktop_shortcut(std::string_view product_id);

// For every sound product that can start without a key from the page. Only the first call of a process does the work.
ShortcutRecoverySummary recover_installed_product_shortcuts();

} // namespace velmora
