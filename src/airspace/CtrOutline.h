#pragma once
// The point outline of an airspace, for instruments and programs that know
// no arcs or circles: a closed line of positions with arcs and circles
// stepped every ten degrees and points closer than 100 m to the last one
// dropped. It becomes waypoints (shown as such, or sent as a track log)
// and the tracks of the GPX airspace file.
//
// Arcs and circles are stepped in a Transverse Mercator plane about their
// centre's own meridian, where the plane's scale is the same in every
// direction near the centre, so the points lie on the true arc.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "airspace/Ctr.h"
#include "core/Geodesy.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"

namespace logvane::airspace {

inline constexpr double kOutlineMinimumSpacing = 100.0;  // metres
inline constexpr std::int32_t kCircleOutlinePoints = 37;

// The outline's positions (radians), closed: its last position is its
// first, or within 100 m of it. Nothing for an airspace without segments
// or with fewer than two positions.
std::optional<std::vector<core::GeoPosition>> OutlinePositions(const Ctr& ctr);

// The name of an outline's point: "C", the airspace number as two letters
// and the point's index as three ("CAAAAA" for the first point of
// airspace 0).
std::string OutlinePointId(std::int32_t airspaceNumber, std::int32_t index);

// The outline as waypoints: altitude 0, no comment, the time now, symbol
// 18, named by OutlinePointId. 0, or -1 when there is no outline.
std::int32_t CtrOutline(const Ctr& ctr, std::int32_t airspaceNumber, core::GpsTime now,
                        std::vector<core::Waypoint>& outline);

// Makes the outline the track log: one point per waypoint, the first
// starting the segment, 5 s apart from now on, altitudes 0; the class, the
// UTC, saved and pressure flags and the protocol become 0; the other
// source fields and the raw buffers stay.
void InstallOutlineTrackLog(core::TrackLog& log, const std::vector<core::Waypoint>& outline, core::GpsTime now);

// Metres of an altitude text: "1500 ft" 457.2, "1500m" 1500, "2000" 2000;
// a text that does not start with a digit ("FL 95", "GND") or whose unit
// is followed by more ("1500 MSL") gives 0.
double ParseAltitudeText(std::string_view text);

}  // namespace logvane::airspace
