#pragma once
// What the waypoint file tests share: the messages a read shows, the
// shared files, and reading a text the way the program does.

#include <string>
#include <vector>

#include "formats/waypoints/WaypointFile.h"
#include "tests/support/TestFolder.h"
#include "ui/Ui.h"

namespace logvane::testing {

class RecordedMessages : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message& message) override {
    messages.push_back(message);
    return ui::DefaultAnswer(message);
  }
  std::string last() const { return messages.empty() ? std::string() : messages.back().caption + ": " + messages.back().text; }
  std::vector<ui::Message> messages;
};

inline std::string SharedFile(const std::string& name) { return ReadAll(std::string(LOGVANE_SHARED_DATA) + "/" + name); }

// A question that answers every ID the same way and counts.
struct AnsweringQuestion {
  formats::waypoints::IdAnswer answer;
  std::vector<std::string>* asked;
  formats::waypoints::IdAnswer operator()(const std::string& text) const {
    if (asked != nullptr) asked->push_back(text);
    return answer;
  }
};

// A few waypoints on both sides of the equator and of Greenwich, one with
// an empty comment.
inline std::vector<core::Waypoint> SampleWaypoints() {
  std::vector<core::Waypoint> waypoints;
  const struct {
    const char* id;
    const char* comment;
    double latitude;
    double longitude;
    std::int32_t altitude;
  } rows[] = {
      {"TAKEOF", "TAKE-OFF NORTH", 46.512345, 7.654321, 2100},
      {"LAND", "", -33.856950, 151.215267, 5},
      {"W-1", "WEST AND SOUTH", -12.5, -77.25, 0},
      {"ZERO", "EQUATOR", 0.000001, -0.000001, 1},
  };
  for (const auto& row : rows) {
    core::Waypoint waypoint;
    waypoint.id = row.id;
    waypoint.comment = row.comment;
    waypoint.latitude = formats::waypoints::DegreesToSemicircle(row.latitude);
    waypoint.longitude = formats::waypoints::DegreesToSemicircle(row.longitude);
    waypoint.altitude = row.altitude;
    waypoint.time = 600000000;
    waypoint.symbol = 18;
    waypoints.push_back(waypoint);
  }
  return waypoints;
}

}  // namespace logvane::testing
