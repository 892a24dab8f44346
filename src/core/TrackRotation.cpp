#include "core/TrackRotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace logvane::core {
namespace {

constexpr double kPi = std::numbers::pi;

double ClampedAsin(double value) { return std::asin(std::clamp(value, -1.0, 1.0)); }

// A longitude of -pi .. pi in the range a Semicircle holds: pi itself is
// the meridian of -pi.
double WrapLongitude(double longitude) {
  constexpr double kSemicirclesPerRadian = 683565275.5764316;
  constexpr double kHighest = 2147483647.0 / kSemicirclesPerRadian;
  return longitude > kHighest ? -kPi : longitude;
}

}  // namespace

bool PositionsTooClose(SemicirclePosition start, SemicirclePosition end) {
  const double dlat = static_cast<double>(std::int64_t{end.latitude} - start.latitude);
  const double dlon = static_cast<double>(std::int64_t{end.longitude} - start.longitude);
  return std::fabs(dlat) < kRotationMinSeparation && std::fabs(dlon) < kRotationMinSeparation;
}

RotationFrame MakeRotationFrame(GeoPosition start, GeoPosition end) {
  RotationFrame frame;
  frame.latitudeA = start.latitude;
  frame.longitudeA = start.longitude;
  const double sinA = std::sin(start.latitude), cosA = std::cos(start.latitude);
  const double sinB = std::sin(end.latitude), cosB = std::cos(end.latitude);
  const double dlon = end.longitude - start.longitude;
  const double x = cosB * std::sin(dlon);
  const double y = cosA * sinB - sinA * cosB * std::cos(dlon);
  const double s = std::sqrt(x * x + y * y);
  if (s > 0.0 && std::isfinite(s)) {
    frame.sinBearing = x / s;
    frame.cosBearing = y / s;
  }
  const double c = ClampedAsin(s);
  frame.angularDistance = cosA * cosB * std::cos(dlon) + sinA * sinB < 0.0 ? kPi - c : c;
  return frame;
}

GeoPosition RotatePosition(const RotationFrame& frame, GeoPosition position) {
  const double sinA = std::sin(frame.latitudeA), cosA = std::cos(frame.latitudeA);
  const double sinP = std::sin(position.latitude), cosP = std::cos(position.latitude);
  const double dlon = position.longitude - frame.longitudeA;
  const double x = cosP * std::sin(dlon);
  const double y = cosA * sinP - sinA * cosP * std::cos(dlon);
  const double z = sinA * sinP + cosA * cosP * std::cos(dlon);
  const double u = y * frame.cosBearing + x * frame.sinBearing;
  const double v = y * frame.sinBearing - x * frame.cosBearing;
  // (z, u, v) are the Cartesian coordinates of the point with A on the
  // first axis and B in the plane of the first two; read back as angles
  // they give the rotated latitude and longitude exactly.
  GeoPosition rotated;
  rotated.latitude = std::atan2(v, std::hypot(u, z));
  rotated.longitude = WrapLongitude(std::atan2(u, z));
  return rotated;
}

void RotateTrackPoints(std::span<TrackPoint> points, SemicirclePosition start,
                       SemicirclePosition end) {
  const RotationFrame frame = MakeRotationFrame(SemicirclesToRadians(start), SemicirclesToRadians(end));
  for (TrackPoint& point : points) {
    const GeoPosition rotated =
        RotatePosition(frame, SemicirclesToRadians(SemicirclePosition{point.latitude, point.longitude}));
    const SemicirclePosition stored = RadiansToSemicircles(rotated);
    point.latitude = stored.latitude;
    point.longitude = stored.longitude;
  }
}

}  // namespace logvane::core
