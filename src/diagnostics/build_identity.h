#pragma once

#include "records/diagnostics.h"

// Which build is running.
namespace velmora {

ReleaseCandidateInfo get_release_candidate_info();
BuildCommandRegistryVerification get_build_command_registry_verification();

} // namespace velmora
