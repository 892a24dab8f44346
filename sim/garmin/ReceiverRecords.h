#pragma once
// The receiver's own records and how it puts them on the link: waypoints
// in the data types D100..D110 and D150..D155, track points D300..D304 and
// track headers D310..D312, laid out as Garmin's interface document
// publishes them, and read back from what a host uploads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace logvane::sim::garmin {

// The receiver's "no altitude" value of the float fields.
inline constexpr float kUnknownFloat = 1.0e25f;

struct StoredWaypoint {
  std::string ident;
  std::string comment;
  std::int32_t latitude = 0;  // semicircles
  std::int32_t longitude = 0;
  float altitude = kUnknownFloat;  // metres
  std::uint16_t symbol = 18;
  std::uint32_t time = 0xFFFFFFFFu;  // seconds since 1989-12-31 UTC; all ones = none
  friend bool operator==(const StoredWaypoint&, const StoredWaypoint&) = default;
};

struct StoredTrackPoint {
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
  std::uint32_t time = 0;
  float altitude = kUnknownFloat;
  float depth = kUnknownFloat;
  bool newSegment = false;
  friend bool operator==(const StoredTrackPoint&, const StoredTrackPoint&) = default;
};

struct StoredTrack {
  std::string name;
  std::vector<StoredTrackPoint> points;
};

// The waypoint as a record of the type; empty for a type the receiver does
// not have.
std::vector<std::uint8_t> WaypointRecord(const StoredWaypoint& waypoint, int type);
// An uploaded waypoint record; nothing when it is too short for the type.
std::optional<StoredWaypoint> ReadWaypointRecord(std::span<const std::uint8_t> record, int type);

std::vector<std::uint8_t> TrackPointRecord(const StoredTrackPoint& point, int type);
std::optional<StoredTrackPoint> ReadTrackPointRecord(std::span<const std::uint8_t> record, int type);

// D310 and D312: display flag, colour, name; D311: the track's index.
std::vector<std::uint8_t> TrackHeaderRecord(const std::string& name, std::uint16_t index, int type);
// The name in an uploaded header (D310/D312), empty for D311.
std::string ReadTrackHeaderName(std::span<const std::uint8_t> record, int type);

// The waypoint types the receiver knows, and the track point types.
bool IsReceiverWaypointType(int type);
bool IsReceiverTrackType(int type);

}  // namespace logvane::sim::garmin
