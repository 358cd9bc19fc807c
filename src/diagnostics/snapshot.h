#pragma once

#include "common/file.h"
#include "packages/delivery_identity.h"
#include "records/installation.h"
#include "records/registry.h"
#include "records/runtime.h"
#include "records/session.h"

namespace velmora {

// The administrator's diagnosis has more rows, and its report more personal detail.
enum class Audience { Client, Administrator };

inline constexpr std::string_view INSTALLED_INTEGRITY_FILE = "installed-runtime-integrity-latest.json";
inline constexpr std::string_view DOWNLOAD_INTEGRITY_FILE = "package-download-integrity-latest.json";

// The state of this computer, gathered once, so that the rows of a diagnosis and its report tell the same story.
struct DiagnosticSnapshot {
    Audience audience = Audience::Client;
    Path root;
    Path logs;
    ProgramDataStatus workspace;
    std::optional<CommercialInstallationManifest> installation;
    std::vector<ProductPackageRecord> products;
    std::optional<CloudAuthState> cloud_session;
    json::Value installed_integrity; // Each is null when its file is missing or damaged.
    json::Value download_integrity;
    KeyVaultFiles key_vault;
    std::vector<RuntimeSession> runtime_sessions;
    size_t launch_operations = 0;

    bool for_administrator() const { return audience == Audience::Administrator; }
};

// Never asks the cloud. It repairs nothing, but a missing installation manifest or product registry is made anew.
Result<DiagnosticSnapshot> take_diagnostic_snapshot(Audience audience);

} // namespace velmora
