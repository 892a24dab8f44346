#pragma once
// Position mathematics on the WGS 84 ellipsoid: angle units, the geodesic
// distance, the Transverse Mercator projection and the UTM grid, and the
// windowed speed and climb at a track point. Pure functions, no state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Semicircle.h"
#include "core/TrackLog.h"

namespace logvane::core {

struct GeoPosition {
  double latitude = 0.0;  // radians, north positive
  double longitude = 0.0;  // radians, east positive
};

struct UtmPosition {
  double easting = 0.0;
  double northing = 0.0;
  std::int32_t zone = 0;  // 1..60; 0 on input to LatLonToUtm asks for the zone to be chosen
  char band = 'N';
};

// A pair of integer display units (hundredths of an arc second, or
// thousandths of an arc minute), latitude first.
struct IntegerPosition {
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
};

struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

namespace wgs84 {
inline constexpr double kA = 6378137.0;
inline constexpr double kF = 0.0033528106647474805;
inline constexpr double kB = 6356752.314245179;
inline constexpr double kE2 = 0.006694379990141317;
inline constexpr double kEp2 = 0.006739496742276435;
inline constexpr double kK0 = 0.9996;
}  // namespace wgs84

// The program's fixed factors: degrees to radians, radians to arc seconds.
inline constexpr double kDegreesToRadians = 0.01745329251994;
inline constexpr double kRadiansToArcsec = 206264.8062471;

GeoPosition SemicirclesToRadians(SemicirclePosition position);
SemicirclePosition RadiansToSemicircles(GeoPosition position);
Semicircle RadiansToSemicircle(double radians);
double SemicircleToRadians(Semicircle value);
IntegerPosition SemicirclesToCentiArcsec(SemicirclePosition position);
IntegerPosition SemicirclesToMilliMinutes(SemicirclePosition position);

// Vincenty's inverse formula. Returns the distance in metres, or nothing
// when the iteration does not converge (nearly antipodal points); every
// caller then counts the pair as 0 m. Identical points give 0.
std::optional<double> GeodesicDistance(GeoPosition from, GeoPosition to);

// GeodesicDistance with the non-convergence counted as 0 m.
double GeodesicDistanceOrZero(GeoPosition from, GeoPosition to);

// Plane coordinates without false origin, for the given central meridian (radians).
PlanePoint TransverseMercator(GeoPosition position, double centralMeridian);

// The inverse of TransverseMercator for the same central meridian.
GeoPosition InverseTransverseMercator(PlanePoint plane, double centralMeridian);
UtmPosition LatLonToUtm(GeoPosition position, std::int32_t requestedZone);
GeoPosition UtmToLatLon(const UtmPosition& utm);

struct SpeedAndClimb {
  double speedKmh = 0.0;
  double climbMs = 0.0;
};

// Speed (km/h) and climb (m/s) over the 60 s before point index.
SpeedAndClimb WindowSpeedAndClimb(const TrackPoint* points, std::int32_t index);

// Remembers the distances that the windowed walks measure between two
// track points, so that walks over the same stretch of a log (the rows of
// the track log view, drawn one after the other) measure each pair once.
// An entry is found by the two positions themselves, never by the points'
// places in a log alone: a log that was changed or replaced gets no stale
// distance, and the results are exactly those measured afresh. One owner,
// one thread.
class PairDistanceMemo {
 public:
  // GeodesicDistanceOrZero between the two positions; slot tells pairs
  // apart (the earlier point's index does).
  double distance(SemicirclePosition later, SemicirclePosition earlier, std::size_t slot);

 private:
  struct Entry {
    SemicirclePosition later{};
    SemicirclePosition earlier{};
    double distance = 0.0;
    bool valid = false;
  };
  static constexpr std::size_t kSlots = 4096;  // a power of two; a screenful needs about 90
  std::vector<Entry> entries_;
};

// WindowSpeedAndClimb with the pair distances kept in memo.
SpeedAndClimb WindowSpeedAndClimb(const TrackPoint* points, std::int32_t index, PairDistanceMemo& memo);
// Speed (km/h) over the 10 s before point index.
double WindowSpeed10(const TrackPoint* points, std::int32_t index);

}  // namespace logvane::core
