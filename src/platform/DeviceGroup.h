#pragma once
// Who may open a device: the name of the group that owns a device file,
// for the advice given when opening it is refused.

#include <string>

namespace logvane::platform {

// The name of the group owning the file at path (its number when the group
// has no name); empty when the file cannot be examined.
std::string DeviceGroupName(const std::string& path);

}  // namespace logvane::platform
