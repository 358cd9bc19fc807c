#pragma once

#include "records/update.h"

#include <mutex>

// The self-update runs in five steps, a file each: discover, download, hand off, the script that outlives us, and
// reconcile at the next start. They talk to each other only through the authority record and the pending plan.
namespace velmora {

inline constexpr std::string_view STATE_NOT_CHECKED = "not_checked";
inline constexpr std::string_view STATE_UP_TO_DATE = "up_to_date";
inline constexpr std::string_view STATE_UPDATE_AVAILABLE = "update_available";
inline constexpr std::string_view STATE_DOWNLOADING = "downloading";
inline constexpr std::string_view STATE_READY = "ready";
inline constexpr std::string_view STATE_INSTALLING = "installing";
inline constexpr std::string_view STATE_RESTART_REQUIRED = "restart_required";
inline constexpr std::string_view STATE_ERROR = "error";

// Marks discovery evidence that the load may trust.
inline constexpr std::string_view CATALOG_AUTHORITY = "Public License Server Release Catalog";

// The authority record, together with the one lock under which it is loaded, changed and saved.
// Never hold it while waiting for the network: the main thread takes it for every status request.
class UpdateAuthority {
public:
    using Record = PlatformUpdateAuthorityManifest;

    Record& operator*() { return record_; }
    Record* operator->() { return &record_; }

    // The error is the bare cause.
    Result<> save() const;

private:
    friend Result<UpdateAuthority> load_platform_update_authority();

    UpdateAuthority();

    Result<> create();
    Result<> read();

    std::unique_lock<std::mutex> lock_;
    Record record_;
};

// Creates the record when it is missing. Unless an update is under way, the state is derived afresh from what the last
// discovery saw; "downloading" is under way only while this process downloads. A damaged record is an error and stays
// as it is.
Result<UpdateAuthority> load_platform_update_authority();

// "update_available" or "up_to_date".
std::string_view state_for_latest_version(std::string_view latest_version);

// Takes the version that the last discovery saw for the latest one.
void adopt_discovered_version(UpdateAuthority::Record& record);

// Empties everything that describes one release's installer.
void forget_installer(UpdateAuthority::Record& record);

} // namespace velmora
