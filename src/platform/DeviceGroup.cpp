#include "platform/DeviceGroup.h"

#include <grp.h>
#include <sys/stat.h>

#include <vector>

namespace logvane::platform {

std::string DeviceGroupName(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  group entry {};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->gr_name != nullptr) {
    return found->gr_name;
  }
  return std::to_string(info.st_gid);
}

}  // namespace logvane::platform
