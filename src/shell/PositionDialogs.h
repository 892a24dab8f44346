#pragma once
// The position dialogs of the Edit menu as forms: "Calculate distance"
// (resource 101) between two positions, taken from the waypoint list or
// typed, and "Coordinate conversion" (resource 109) between degrees and
// UTM. Also the three position fields the distance dialog and the waypoint
// editor share: a zone, then latitude and longitude or easting and
// northing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Semicircle.h"
#include "core/Waypoint.h"
#include "ui/Form.h"

namespace logvane::shell {

// A position as the dialogs show it: in UTM mode the automatically chosen
// zone "%02d%c" and easting and northing in whole metres "%07d"; in
// degree mode an empty zone and the latitude and longitude in degrees,
// minutes and seconds.
struct PositionFields {
  std::string zone;
  std::string first;   // latitude or easting
  std::string second;  // longitude or northing
  friend bool operator==(const PositionFields&, const PositionFields&) = default;
};
PositionFields ShowPosition(core::SemicirclePosition position, bool utm);

// The labels of the three fields; the zone field is enabled in UTM mode
// only.
struct PositionLabels {
  std::string_view zone;
  std::string_view first;
  std::string_view second;
  bool zoneEnabled = false;
};
PositionLabels PositionFieldLabels(bool utm);

// What the distance dialog keeps between uses.
struct DistanceMemory {
  core::SemicirclePosition from{700000000, 100000000};
  core::SemicirclePosition to{700000000, 100000000};
  bool utm = false;
};

class DistanceForm final : public ui::Form {
 public:
  static constexpr int kFromList = 1024;
  static constexpr int kToList = 1025;
  static constexpr int kFromComment = 1026;
  static constexpr int kToComment = 1027;
  static constexpr int kZoneLabel = 1010;
  static constexpr int kFirstLabel = 1006;
  static constexpr int kSecondLabel = 1011;
  static constexpr int kFromZone = 1013;
  static constexpr int kToZone = 1016;
  static constexpr int kFromFirst = 1002;
  static constexpr int kFromSecond = 1003;
  static constexpr int kToFirst = 1004;
  static constexpr int kToSecond = 1005;
  static constexpr int kUtmBox = 1028;
  static constexpr int kCalculateButton = 1019;
  static constexpr int kResult = 1023;
  static constexpr int kExitButton = 1001;
  static constexpr std::size_t kFieldLimit = 40;

  // Both lists hold the waypoints' IDs and open on the first one, whose
  // position "From" and "To" then take; without waypoints the remembered
  // positions are shown. The distance is computed at once.
  DistanceForm(const core::WaypointList& waypoints, const DistanceMemory& memory);

  std::string_view dialogTitle() const override { return "Calculate distance"; }
  static constexpr std::string_view resultLabel() { return "Distance (m):"; }

  const std::vector<std::string>& ids() const { return ids_; }
  bool utm() const { return memory_.utm; }
  PositionLabels labels() const { return PositionFieldLabels(memory_.utm); }

  // The lists' selections (-1: none) and the comments beside them.
  int fromIndex = -1;
  int toIndex = -1;
  std::string fromComment;
  std::string toComment;
  // The position fields, typed over as the user likes.
  PositionFields from;
  PositionFields to;
  // The distance in metres "%.2f", or "Error".
  std::string result;

  // A waypoint chosen in "&From" or "&To": its position is remembered and
  // shown, and the distance computed.
  std::optional<ui::Message> chooseFrom(int index);
  std::optional<ui::Message> chooseTo(int index);
  // "&UTM" clicked: the fields are labelled for the mode, both positions
  // shown, the distance computed.
  std::optional<ui::Message> setUtm(bool utm);
  // "&Calculate": the fields read in order (From before To, zone first);
  // the first one missing or bad gives its message and nothing is
  // computed. Typed positions do not change the remembered ones.
  std::optional<ui::Message> calculate();

  // "E&xit" ends the dialog.
  std::optional<ui::Message> accept() override { return std::nullopt; }

  // The positions and the mode to keep for the next use.
  const DistanceMemory& memory() const { return memory_; }

 private:
  std::optional<ui::Message> choose(int index, core::SemicirclePosition& position, std::string& comment);
  void showPositions();

  // A copy: a download may replace the list while the dialog is open.
  std::vector<core::Waypoint> waypoints_;
  DistanceMemory memory_;
  std::vector<std::string> ids_;
};

class CoordinateForm final : public ui::Form {
 public:
  static constexpr int kZoneControl = 1071;
  static constexpr int kEastingControl = 1072;
  static constexpr int kNorthingControl = 1073;
  static constexpr int kLatitudeControl = 1074;
  static constexpr int kLongitudeControl = 1075;
  static constexpr int kToDegreesButton = 1076;
  static constexpr int kToUtmButton = 1077;
  static constexpr int kExitButton = 1070;
  static constexpr std::size_t kFieldLimit = 80;

  std::string_view dialogTitle() const override { return "Coordinate conversion"; }
  static constexpr std::string_view note() { return "NOTE:  Only WGS84 is supported"; }

  std::string zone;
  std::string easting;
  std::string northing;
  std::string latitude;
  std::string longitude;

  // "To &UTM/UPS": latitude and longitude to zone ("%02d%c"), easting and
  // northing ("%012.4f"); an empty zone field lets the position choose.
  std::optional<ui::Message> toUtm();
  // "To &degrees": zone, easting and northing to latitude and longitude
  // in degrees, minutes and seconds with five decimals.
  std::optional<ui::Message> toDegrees();

  // "E&xit" ends the dialog.
  std::optional<ui::Message> accept() override { return std::nullopt; }
};

}  // namespace logvane::shell
