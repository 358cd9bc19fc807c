#pragma once

#include "records/session.h"

// The session as it is kept between runs: sealed for this user, in the configuration folder.
namespace velmora {

// Converts or deletes the plain file of older releases. Whatever cannot be used counts as no session.
std::optional<CloudAuthState> load_saved_cloud_session();
Result<> save_cloud_session(const CloudAuthState& session);
Result<> remove_saved_cloud_session();

// Looks at the sealed file alone and changes nothing.
RememberedCloudSessionStatus inspect_remembered_cloud_session();

} // namespace velmora
