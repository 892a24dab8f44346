#pragma once
// GPX 1.1 files written by the program: the track log as one track of one
// segment, the waypoint list as waypoints, and, for other writers (the
// airspace file), any number of named tracks with their own altitudes.
// Every text goes out as UTF-8 with XML's special characters escaped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "ui/Ui.h"

namespace logvane::formats::gpx {

// The program version in the creator attribute ("Logvane 4.43").
inline constexpr std::int32_t kGpxProgramVersion = 443;

// One point of a written track, in degrees and metres.
struct GpxTrackPoint {
  double latitude = 0.0;
  double longitude = 0.0;
  double elevation = 0.0;
  std::optional<core::GpsTime> time;  // written as UTC with "Z"
  std::optional<double> depth;  // written as a Garmin track point extension
};

struct GpxTrack {
  std::string name;  // Latin-1
  std::vector<GpxTrackPoint> points;
  int elevationDecimals = 1;  // "%.1f"; the airspace file uses 6
  // Garmin's display colour extension of the track ("Transparent"), or empty.
  std::string garminDisplayColor;
};

// The text of a GPX file of the tracks (one segment each), with the
// current time now in its metadata. False when memory ran out.
bool BuildGpxTrackText(std::span<const GpxTrack> tracks, const core::CalendarTime& now,
                       std::string& text);

// The track log as one track "Track 001": positions in degrees, gpsAltitude
// in metres, times UTC. 0, or -1 after "Memory allocation error" (caption
// "Save GPX track log file").
int WriteGpxTrack(ui::MessageBoxes& ui, std::span<const core::TrackPoint> points,
                  const core::CalendarTime& now, std::string& text);

// The waypoints with position, altitude, time (UTC, written without a
// zone, as the program has always written it), name and comment. 0, or -1
// after "Memory allocation error" (caption "Save GPX waypoint file").
int WriteGpxWaypoints(ui::MessageBoxes& ui, std::span<const core::Waypoint> waypoints,
                      const core::CalendarTime& now, std::string& text);

// A Semicircle in degrees as every GPX and KML file prints it.
double SemicircleToDegrees(core::Semicircle value);

}  // namespace logvane::formats::gpx
