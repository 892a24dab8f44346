#pragma once
// The GPX airspace file: one GPX track per airspace, made of its point
// outline, with the ceiling as every point's elevation and the floor as
// its Garmin depth extension, the track shown transparent by Garmin
// programs.

#include <optional>
#include <string>

#include "airspace/Ctr.h"
#include "formats/gpx/GpxWriter.h"

namespace logvane::airspace {

// The track of one airspace; nothing when it has no outline (or memory
// ran out). formats::gpx::BuildGpxTrackText writes the tracks as a file.
std::optional<formats::gpx::GpxTrack> AirspaceGpxTrack(const Ctr& ctr);

}  // namespace logvane::airspace
