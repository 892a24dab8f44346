#pragma once
// GPX files read back: one segment of a track file (the user chooses when
// there are several), or the waypoints of a waypoint file. Both readers
// walk the text with the XML scanner and its structural checks; every
// failure shows its message and gives nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "ui/Ui.h"

namespace logvane::formats::gpx {

inline constexpr const char* kGpxTrackCaption = "Parsing track log file";
inline constexpr const char* kGpxWaypointCaption = "Parsing waypoint file";

// The points of one track segment (logClass 0, times not taken as UTC).
// text is scanned in place. Returns the number of points; 0 after a
// message, or when the user cancelled the choice of segment.
std::int32_t ReadGpxTrack(ui::Ui& ui, std::string& text, std::vector<core::TrackPoint>& points);

// How the waypoint reader turns a name and a comment into the waypoint's
// fields (the waypoint files' ID rule and its question, and their comment
// rule). cleanId: 0 with the ID; -1 the name cannot be used ("Bad ID for
// waypoint %d"); -2 the user cancelled (the read ends without a message);
// 1 the user skipped this waypoint.
struct GpxWaypointRules {
  std::function<int(const std::string& name, std::string& id)> cleanId;
  std::function<void(const std::string& text, std::string& comment)> cleanComment;
};

// The waypoints of the file; now is the time of waypoints without one.
// Returns the count (0 when none), or -1 after a message (or a cancel).
std::int32_t ReadGpxWaypoints(ui::MessageBoxes& ui, std::string& text, const GpxWaypointRules& rules,
                              core::GpsTime now, std::vector<core::Waypoint>& waypoints);

}  // namespace logvane::formats::gpx
