#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

std::int32_t ReadXmlWaypointFile(WaypointRead& read, std::string_view /*text*/,
                                 std::vector<core::Waypoint>& out) {
  out.clear();
  ui::ShowError(read.ui(), "Unknown waypoint file format", kDecodingCaption);
  return -1;
}

}  // namespace logvane::formats::waypoints
