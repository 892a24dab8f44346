// Feeds arbitrary bytes to the GPX track and waypoint readers. A track
// that reads is written again and read back: the same points must come
// back (positions within the six decimals of the file).

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/gpx/GpxReader.h"
#include "formats/gpx/GpxWriter.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::formats::gpx;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string text = input;
  std::vector<core::TrackPoint> points;
  const std::int32_t count = ReadGpxTrack(ui, text, points);
  Check(count >= 0 && static_cast<std::size_t>(count) == points.size());

  GpxWaypointRules rules;
  rules.cleanId = [](const std::string& name, std::string& id) {
    id = name.substr(0, 6);
    return 0;
  };
  rules.cleanComment = [](const std::string& t, std::string& comment) { comment = t.substr(0, 40); };
  text = input;
  std::vector<core::Waypoint> waypoints;
  const std::int32_t wcount = ReadGpxWaypoints(ui, text, rules, 0, waypoints);
  Check(wcount >= -1 && (wcount < 0 ? waypoints.empty() : static_cast<std::size_t>(wcount) == waypoints.size()));

  if (count == 0) return 0;
  core::CalendarTime now;
  now.year = 2021;
  now.month = 1;
  now.day = 1;
  std::string written;
  Check(WriteGpxTrack(ui, points, now, written) == 0);
  std::vector<core::TrackPoint> again;
  Check(ReadGpxTrack(ui, written, again) == count);
  for (std::int32_t i = 0; i < count; ++i) {
    Check(again[i].time == points[i].time);
    Check(std::llabs(static_cast<long long>(again[i].latitude) - points[i].latitude) < 100);
    Check(std::llabs(static_cast<long long>(again[i].longitude) - points[i].longitude) < 100 ||
          std::llabs(std::llabs(static_cast<long long>(again[i].longitude) - points[i].longitude) -
                     4294967296LL) < 100);
  }
  return 0;
}
