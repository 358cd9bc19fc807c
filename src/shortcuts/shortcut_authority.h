#pragma once

#include "common/file.h"

// Which executable a shortcut may start: only an installed Platform, since any other copy may be gone tomorrow.
namespace velmora {

bool is_production_platform_executable(const Path& executable);

// The running executable. A refusal goes into the shortcut authority log.
Result<Path> resolve_production_platform_executable();

// One line in Logs/shortcut-authority.jsonl. A failure to write it is ignored.
void append_shortcut_authority_log(
    std::string_view event, std::string_view product_id, std::string_view outcome, std::string_view detail);

} // namespace velmora
