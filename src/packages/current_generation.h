#pragma once

#include "packages/examination.h"

// envelope.json, payload.bin and signature.json: a ZIP of web files, encrypted for one computer.
namespace velmora {

inline constexpr std::string_view ENVELOPE_ENTRY = "envelope.json";

// An error means that the checks could not go on.
Result<> examine_current_generation(Examination& package);

} // namespace velmora
