#pragma once

#include "common/result.h"
#include "records/runtime.h"

// The Desktop shortcut that starts one product directly.
namespace velmora {

// Creates the shortcut, repairs it or finds it valid. It never replaces a file that is not this product's shortcut:
// where the name is taken, a number is added. Each outcome goes into the shortcut authority log.
Result<DesktopShortcutResult> ensure_product_shortcut(std::string_view product_id, std::string_view product_name);

// The id as a shortcut passes it. Refuses one that the command line would not accept.
Result<std::string> shortcut_product_key(std::string_view product_id);

// Whether the recorded shortcut is still there and starts this Platform with this product. Writes nothing.
bool product_shortcut_available(std::string_view product_id);

} // namespace velmora
