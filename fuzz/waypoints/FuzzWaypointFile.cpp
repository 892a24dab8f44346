// Feeds arbitrary bytes to ReadWaypointFile, without interaction and with
// every ID cleaned as "Yes to All" does. What it reads is written in every
// format and read back.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/waypoints/WaypointFile.h"
#include "ui/Ui.h"

using namespace logvane;
using namespace logvane::formats::waypoints;

namespace {

class Silent : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message& message) override { return ui::DefaultAnswer(message); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Silent ui;
  std::vector<core::Waypoint> waypoints;
  (void)ReadWaypointFile(ui, text, {}, waypoints);
  const IdQuestion yesToAll = [](const std::string&) { return IdAnswer::YesToAll; };
  if (ReadWaypointFile(ui, text, yesToAll, waypoints) <= 0) return 0;
  for (const auto write : {WriteOziWaypoints, WriteGeoWaypoints, WriteUtmWaypoints, WriteCupWaypoints, WriteKmlWaypoints}) {
    std::string written;
    write(waypoints, written);
    std::vector<core::Waypoint> again;
    (void)ReadWaypointFile(ui, written, yesToAll, again);
  }
  return 0;
}
