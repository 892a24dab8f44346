#include "airspace/GpxAirspaceFile.h"

#include <new>
#include <vector>

#include "airspace/CtrOutline.h"

namespace logvane::airspace {

namespace {

constexpr double kRadiansToDegrees = 57.29577951308;
constexpr int kAltitudeDecimals = 6;

formats::gpx::GpxTrack OutlineTrack(const Ctr& ctr, const std::vector<core::GeoPosition>& outline) {
  formats::gpx::GpxTrack track;
  track.name = ctr.name;
  track.elevationDecimals = kAltitudeDecimals;
  track.garminDisplayColor = "Transparent";
  const double ceiling = ParseAltitudeText(ctr.ceiling);
  const double floor = ParseAltitudeText(ctr.floor);
  track.points.reserve(outline.size());
  for (const core::GeoPosition& position : outline) {
    track.points.push_back(
        {position.latitude * kRadiansToDegrees, position.longitude * kRadiansToDegrees, ceiling, std::nullopt, floor});
  }
  return track;
}

}  // namespace

std::optional<formats::gpx::GpxTrack> AirspaceGpxTrack(const Ctr& ctr) {
  try {
    const std::optional<std::vector<core::GeoPosition>> outline = OutlinePositions(ctr);
    if (!outline) return std::nullopt;
    return OutlineTrack(ctr, *outline);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace logvane::airspace
