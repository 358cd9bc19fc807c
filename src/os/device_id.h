#pragma once

#include <string>

namespace velmora::os {

// Names this computer to the cloud: the same on every call, and of no use to anyone else.
std::string local_device_id();

} // namespace velmora::os
