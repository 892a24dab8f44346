#pragma once
// "Rotate Track": turns the sphere so that a start position A goes to
// latitude 0, longitude 0 and an end position B onto the equator east of it,
// at its angular distance from A. Distances between points are kept.

#include <cstdint>
#include <span>

#include "core/Geodesy.h"
#include "core/Semicircle.h"
#include "core/TrackLog.h"

namespace logvane::core {

// The start and end positions of the last use, kept for the next use within
// the run; both 0, 0 at program start.
struct RotationPositions {
  SemicirclePosition start;
  SemicirclePosition end;
};

// Start and end are refused when both |dlat| and |dlon| are below one arc
// second (3314.017975309 semicircles).
inline constexpr double kRotationMinSeparation = 3314.017975309;
bool PositionsTooClose(SemicirclePosition start, SemicirclePosition end);

// The frame of one rotation: A in radians and the bearing from A to B.
struct RotationFrame {
  double latitudeA = 0.0;
  double longitudeA = 0.0;
  double sinBearing = 0.0;
  double cosBearing = 1.0;
  double angularDistance = 0.0;  // radians from A to B
};

// When A and B are identical or antipodal the bearing is undefined; north
// (sin 0, cos 1) is taken then.
RotationFrame MakeRotationFrame(GeoPosition start, GeoPosition end);

// The rotated position in radians, longitude in -pi up to pi. With X, Y, Z
// the point's coordinates in A's local frame (east, north, up) and U, V
// those turned by the bearing (along and across the line A-B), the latitude
// is asin V and the longitude the angle of (Z, U), so the point keeps its
// angular distances to every other point, also beyond 90 degrees from A.
GeoPosition RotatePosition(const RotationFrame& frame, GeoPosition position);

// Rotates every point in place; times, altitudes, flags and depth stay.
void RotateTrackPoints(std::span<TrackPoint> points, SemicirclePosition start,
                       SemicirclePosition end);

inline constexpr char kRotateTrackCaption[] = "Rotate track log";
inline constexpr char kNoPositionsLoadedText[] = "No positions loaded";
inline constexpr char kNoPositionsSelectedText[] = "No position(s) selected";
inline constexpr char kOnlyOnePositionSelectedText[] = "Only one position selected";
inline constexpr char kRotateDialogTitle[] = "Rotate Track";

inline constexpr char kDecodePositionCaption[] = "Decode position";
inline constexpr char kMissingStartLatitudeText[] = "Missing start latitude input";
inline constexpr char kBadStartLatitudeText[] = "Bad start latitude input";
inline constexpr char kMissingStartLongitudeText[] = "Missing start longitude input";
inline constexpr char kBadStartLongitudeText[] = "Bad start longitude input";
inline constexpr char kMissingEndLatitudeText[] = "Missing end latitude input";
inline constexpr char kBadEndLatitudeText[] = "Bad end latitude input";
inline constexpr char kMissingEndLongitudeText[] = "Missing end longitude input";
inline constexpr char kBadEndLongitudeText[] = "Bad end longitude input";
inline constexpr char kPositionsTooCloseText[] = "Positions are too close";

}  // namespace logvane::core
