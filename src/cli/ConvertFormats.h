#pragma once
// The file formats logvane-cli converts between, as one table: each entry
// names its format, the file extensions that choose it and how a file's
// text becomes a track log or waypoint list and back. A format that is
// only read or only written leaves the other slot empty. More formats
// (waypoint files, airspace files) join by adding their entries to the
// table in ConvertFormats.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "airspace/Ctr.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "ui/Ui.h"

namespace logvane::cli {

// What a file holds on its way through a conversion.
struct ConvertData {
  bool waypointsOnly = false;  // a waypoint file: waypoints, no track
  std::vector<core::TrackPoint> points;
  std::int32_t logClass = 0;
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
  std::string productText;
  std::vector<core::Waypoint> waypoints;
  bool airspacesOnly = false;  // an OpenAir file: airspaces, no track
  airspace::CtrList airspaces;
};

struct ConvertFormat {
  std::string_view name;  // "igc", as --format takes it
  std::vector<std::string_view> extensions;  // ".igc", compared without case
  // Fills out from the text (scanned in place); the number of points or
  // waypoints, 0 or less after the messages.
  std::int32_t (*read)(ui::Ui& ui, std::string& text, ConvertData& out) = nullptr;
  // Makes the file text; 0, or -1 after the messages.
  int (*write)(ui::MessageBoxes& ui, const ConvertData& data, std::string& text) = nullptr;
  // What write takes: a track, waypoints, or both.
  bool writesTrack = true;
  bool writesWaypoints = false;
  bool writesAirspaces = false;
};

std::span<const ConvertFormat> ConvertFormats();

// The entry of a --format name, or of a path's extension.
const ConvertFormat* ConvertFormatNamed(std::string_view name);
const ConvertFormat* ConvertFormatOfPath(std::string_view path);

// "igc kml gpx"
std::string ConvertFormatNames();

}  // namespace logvane::cli
