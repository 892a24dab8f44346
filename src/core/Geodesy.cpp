#include "core/Geodesy.h"

#include <cmath>

namespace logvane::core {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSemicircleToRadians = 1.4629180792671596e-9;
constexpr double kRadiansToSemicircle = 683565275.5764316;
constexpr double kSemicircleToCentiArcsec = 0.030174851417541504;
constexpr double kSemicircleToMilliMinutes = 0.0050291419029;
constexpr double kLambdaSettled = 1e-12;  // radians

// Rounds half away from zero and wraps into the 32-bit range, so that an
// angle just beyond the range (180 degrees east is 2^31) lands on the same
// meridian instead of overflowing.
std::int32_t RoundToInt32(double value) {
  if (!std::isfinite(value)) {
    return 0;
  }
  double rounded = value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
  rounded = std::fmod(rounded, 4294967296.0);
  const auto wide = static_cast<std::int64_t>(rounded);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
}

double ToDegrees(double radians) { return radians / kDegreesToRadians; }

double CentralMeridian(std::int32_t zone) {
  return static_cast<double>(2 * zone - 61) * 3.0 * kDegreesToRadians;
}

char BandLetter(double latitudeDeg) {
  static constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVWX";
  if (latitudeDeg < -80.0) {
    return 'B';
  }
  if (latitudeDeg >= 84.0) {
    return 'Y';
  }
  int index = static_cast<int>(std::floor((latitudeDeg + 80.0) / 8.0));
  if (index > 19) {
    index = 19;  // X reaches up to 84 degrees
  }
  if (index < 0) {
    index = 0;
  }
  return kBands[index];
}

std::int32_t AutomaticZone(double latitudeDeg, double longitudeDeg, char band) {
  if (band == 'V' && longitudeDeg >= 3.0 && longitudeDeg < 12.0) {
    return 32;
  }
  if (band == 'X' && longitudeDeg >= 0.0 && longitudeDeg < 42.0) {
    if (longitudeDeg < 9.0) {
      return 31;
    }
    if (longitudeDeg < 21.0) {
      return 33;
    }
    if (longitudeDeg < 33.0) {
      return 35;
    }
    return 37;
  }
  (void)latitudeDeg;
  const double raw = std::trunc(longitudeDeg / 6.0 + 30.0) + 1.0;
  if (!(raw >= 1.0)) {
    return 1;
  }
  if (raw > 60.0) {
    return 60;
  }
  return static_cast<std::int32_t>(raw);
}

}  // namespace

double SemicircleToRadians(Semicircle value) {
  return static_cast<double>(value) * kSemicircleToRadians;
}

Semicircle RadiansToSemicircle(double radians) {
  return RoundToInt32(radians * kRadiansToSemicircle);
}

GeoPosition SemicirclesToRadians(SemicirclePosition position) {
  return {SemicircleToRadians(position.latitude), SemicircleToRadians(position.longitude)};
}

SemicirclePosition RadiansToSemicircles(GeoPosition position) {
  return {RadiansToSemicircle(position.latitude), RadiansToSemicircle(position.longitude)};
}

IntegerPosition SemicirclesToCentiArcsec(SemicirclePosition position) {
  return {RoundToInt32(position.latitude * kSemicircleToCentiArcsec),
          RoundToInt32(position.longitude * kSemicircleToCentiArcsec)};
}

IntegerPosition SemicirclesToMilliMinutes(SemicirclePosition position) {
  return {RoundToInt32(position.latitude * kSemicircleToMilliMinutes),
          RoundToInt32(position.longitude * kSemicircleToMilliMinutes)};
}

std::optional<double> GeodesicDistance(GeoPosition from, GeoPosition to) {
  using namespace wgs84;
  if (std::fabs(from.latitude - to.latitude) < 1.5e-9 &&
      std::fabs(from.longitude - to.longitude) < 1e-9) {
    return 0.0;
  }
  const double oneMinusF = 1.0 - kF;
  const double u1 = std::atan(oneMinusF * std::tan(from.latitude));
  const double u2 = std::atan(oneMinusF * std::tan(to.latitude));
  const double sinU1 = std::sin(u1);
  const double cosU1 = std::cos(u1);
  const double sinU2 = std::sin(u2);
  const double cosU2 = std::cos(u2);

  // The longitude difference is taken the short way round (-pi..pi): only
  // its sine and cosine enter the formula.
  double bigL = std::remainder(to.longitude - from.longitude, 2.0 * kPi);
  if (std::fabs(bigL) < 1e-10) {
    bigL = 1e-10;
  }
  double lambda = bigL;

  double sinSigma = 0.0;
  double cosSigma = 0.0;
  double sigma = 0.0;
  double cos2Alpha = 0.0;
  double cos2SigmaM = 0.0;
  bool converged = false;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const double sinLambda = std::sin(lambda);
    const double cosLambda = std::cos(lambda);
    const double p = cosU2 * sinLambda;
    const double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(p * p + q * q);
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    const double ratio = sinSigma / cosSigma;
    sigma = std::atan(ratio);
    if (ratio < 0.0) {
      sigma += kPi;
    }
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    const double alpha = std::asin(sinAlpha);
    const double cosAlpha = std::cos(alpha);
    cos2Alpha = cosAlpha * cosAlpha;
    // A line along the equator has cos^2(alpha) = 0 and no midpoint
    // latitude term.
    cos2SigmaM = cos2Alpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha : 0.0;
    const double c = kF / 16.0 * cos2Alpha * (4.0 + kF * (4.0 - 3.0 * cos2Alpha));
    const double previous = lambda;
    lambda = bigL + (1.0 - c) * kF * sinAlpha *
                        (sigma + c * sinSigma *
                                     (cos2SigmaM + c * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
    // Vincenty's own stop: lambda changed by less than 1e-12 rad (about
    // 0.006 mm on the ground). A relative test of 1e-10 left up to 2 mm
    // on lines longer than a quarter of the globe.
    if (iteration > 0 && std::fabs(lambda - previous) < kLambdaSettled) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    return std::nullopt;
  }

  const double u2sq = cos2Alpha * kEp2;
  const double bigA =
      1.0 + u2sq * (1.0 / 4.0 + u2sq * (-3.0 / 64.0 + u2sq * (5.0 / 256.0 - 175.0 * u2sq / 16384.0)));
  const double bigB =
      u2sq * (1.0 / 4.0 + u2sq * (-1.0 / 8.0 + u2sq * (74.0 / 1024.0 - 47.0 * u2sq / 1024.0)));
  const double deltaSigma =
      bigB * sinSigma *
      (cos2SigmaM + bigB / 4.0 *
                        (cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0) -
                         bigB / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0) *
                             (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
  const double distance = kB * bigA * (sigma - deltaSigma);
  if (!std::isfinite(distance)) {
    return std::nullopt;
  }
  return distance;
}

double GeodesicDistanceOrZero(GeoPosition from, GeoPosition to) {
  return GeodesicDistance(from, to).value_or(0.0);
}

PlanePoint TransverseMercator(GeoPosition position, double centralMeridian) {
  using namespace wgs84;
  const double phi = position.latitude;
  const double dLambda = position.longitude - centralMeridian;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double w = 1.0 - kE2 * sinPhi * sinPhi;
  const double n = kA / std::sqrt(w);
  const double t = std::tan(phi);
  const double tt = t * t;
  const double a = dLambda * cosPhi;
  const double q = w * (1.0 + kEp2);
  const double m = kA * (0.9983242984527952 * phi - 0.002514607060518705 * std::sin(2.0 * phi) +
                         2.6390465943376217e-6 * std::sin(4.0 * phi) -
                         3.4180460865957886e-9 * std::sin(6.0 * phi));
  const double a2 = a * a;

  const double e2 = (q - tt) / 6.0;
  const double e4 =
      (((1.0 / 30.0 - tt / 5.0) * q + tt / 15.0 + 1.0 / 120.0) * q - tt / 60.0) * q + tt * tt / 120.0;
  const double e6 = (61.0 - 479.0 * tt + 179.0 * tt * tt - tt * tt * tt) / 5040.0;
  const double x = kK0 * n * a * (1.0 + a2 * (e2 + a2 * (e4 + a2 * e6)));

  const double f2 = (q / 6.0 + 1.0 / 24.0) * q - tt / 24.0;
  const double f4 =
      ((((11.0 / 90.0 - 4.0 * tt / 15.0) * q + 7.0 * tt / 30.0 - 7.0 / 180.0) * q - 2.0 * tt / 45.0 +
        1.0 / 720.0) *
           q -
       tt / 360.0) *
          q +
      tt * tt / 720.0;
  const double f6 = (1385.0 - 3111.0 * tt + 543.0 * tt * tt - tt * tt * tt) / 40320.0;
  const double y = kK0 * (m + n * sinPhi * cosPhi * dLambda * dLambda *
                                  (0.5 + a2 * (f2 + a2 * (f4 + a2 * f6))));
  return {x, y};
}

UtmPosition LatLonToUtm(GeoPosition position, std::int32_t requestedZone) {
  const double latitudeDeg = ToDegrees(position.latitude);
  const double longitudeDeg = ToDegrees(position.longitude);
  UtmPosition utm;
  utm.band = BandLetter(latitudeDeg);
  utm.zone = requestedZone != 0 ? requestedZone : AutomaticZone(latitudeDeg, longitudeDeg, utm.band);
  const PlanePoint plane = TransverseMercator(position, CentralMeridian(utm.zone));
  utm.easting = plane.x + 500000.0;
  utm.northing = plane.y;
  if (position.latitude < 0.0) {
    utm.northing += 10000000.0;
  }
  return utm;
}

GeoPosition UtmToLatLon(const UtmPosition& utm) {
  double northing = utm.northing;
  if (utm.band < 'N') {
    northing -= 10000000.0;
  }
  return InverseTransverseMercator({utm.easting - 500000.0, northing}, CentralMeridian(utm.zone));
}

GeoPosition InverseTransverseMercator(PlanePoint plane, double centralMeridian) {
  using namespace wgs84;
  const double mu = plane.y * 1.571116057864735e-7;
  const double phi1 = mu + 0.0025188265843906882 * std::sin(2.0 * mu) +
                      3.700949035620534e-6 * std::sin(4.0 * mu) +
                      7.447813767503948e-9 * std::sin(6.0 * mu) +
                      1.703599323859631e-11 * std::sin(8.0 * mu);
  const double sinPhi1 = std::sin(phi1);
  const double cosPhi1 = std::cos(phi1);
  const double w = 1.0 - kE2 * sinPhi1 * sinPhi1;
  const double t1 = std::tan(phi1);
  const double tt = t1 * t1;
  const double q = w * (1.0 + kEp2);
  const double d = plane.x * std::sqrt(w) * 1.5684833362218868e-7;
  const double d2 = d * d;

  const double g2 = (3.0 / 8.0 - 3.0 * tt / 8.0 - q / 6.0) * q + tt / 2.0;
  const double g4 =
      ((((4.0 * tt / 15.0 - 11.0 / 90.0) * q - 71.0 * tt / 60.0 + 7.0 / 20.0) * q +
        (49.0 / 24.0 - 5.0 * tt / 16.0) * tt - 5.0 / 16.0) *
           q +
       (3.0 * tt / 4.0 - 5.0 / 4.0) * tt) *
          q -
      tt * tt / 2.0;
  const double g6 = ((5.0 * tt / 128.0 + 13.0 / 128.0) * tt + 173.0 / 1920.0) * tt + 1385.0 / 40320.0;
  const double latitude = phi1 + q * t1 * d2 * (-0.5 + d2 * (g2 + d2 * (g4 + d2 * g6)));

  const double h2 = -tt / 3.0 - q / 6.0;
  const double h4 =
      (((tt / 5.0 - 1.0 / 30.0) * q - 17.0 * tt / 30.0 + 3.0 / 40.0) * q + 3.0 * tt / 5.0) * q +
      tt * tt / 5.0;
  const double h6 = ((-11.0 / 42.0 - tt / 7.0) * tt - 331.0 / 2520.0) * tt - 61.0 / 5040.0;
  const double longitude =
      centralMeridian + d / cosPhi1 * (1.0 + d2 * (h2 + d2 * (h4 + d2 * h6)));
  return {latitude, longitude};
}

namespace {

struct WindowWalk {
  double distance = 0.0;
  double earlierAltitude = 0.0;
};

SemicirclePosition PositionOf(const TrackPoint& point) { return {point.latitude, point.longitude}; }

double MeasurePair(SemicirclePosition later, SemicirclePosition earlier) {
  return GeodesicDistanceOrZero(SemicirclesToRadians(later), SemicirclesToRadians(earlier));
}

// The walk of both windows; pairDistance(later, earlier) measures the
// distance between two points given by their indices.
template <typename PairDistance>
WindowWalk WalkWindow(const TrackPoint* points, std::int32_t index, double window, PairDistance&& pairDistance) {
  WindowWalk walk;
  walk.earlierAltitude = points[index].gpsAltitude;
  double runningTime = 0.0;
  std::int32_t later = index;
  for (std::int32_t earlier = index - 1; earlier >= 0; --earlier) {
    const TrackPoint& e = points[earlier];
    const std::uint32_t dt = points[later].time - e.time;
    if (dt != 0) {
      const double d = pairDistance(later, earlier);
      later = earlier;
      if (runningTime + dt >= window) {
        const double fraction = (window - runningTime) / dt;
        walk.distance += fraction * d;
        walk.earlierAltitude += fraction * (e.gpsAltitude - walk.earlierAltitude);
        break;
      }
      walk.distance += d;
      runningTime += dt;
      walk.earlierAltitude = e.gpsAltitude;
    }
    if (e.startsSegment() || earlier == 0) {
      break;
    }
  }
  return walk;
}

WindowWalk WalkWindow(const TrackPoint* points, std::int32_t index, double window) {
  return WalkWindow(points, index, window, [points](std::int32_t later, std::int32_t earlier) {
    return MeasurePair(PositionOf(points[later]), PositionOf(points[earlier]));
  });
}

SpeedAndClimb SpeedAndClimbOf(const TrackPoint* points, std::int32_t index, const WindowWalk& walk) {
  return {walk.distance * 0.06, (points[index].gpsAltitude - walk.earlierAltitude) * 0.001666667};
}

}  // namespace

SpeedAndClimb WindowSpeedAndClimb(const TrackPoint* points, std::int32_t index) {
  if (index <= 0 || points[index].startsSegment()) {
    return {};
  }
  return SpeedAndClimbOf(points, index, WalkWindow(points, index, 60.0));
}

double PairDistanceMemo::distance(SemicirclePosition later, SemicirclePosition earlier, std::size_t slot) {
  if (entries_.empty()) entries_.resize(kSlots);
  Entry& entry = entries_[slot & (kSlots - 1)];
  if (!entry.valid || !(entry.later == later) || !(entry.earlier == earlier)) {
    entry = {later, earlier, MeasurePair(later, earlier), true};
  }
  return entry.distance;
}

SpeedAndClimb WindowSpeedAndClimb(const TrackPoint* points, std::int32_t index, PairDistanceMemo& memo) {
  if (index <= 0 || points[index].startsSegment()) {
    return {};
  }
  const WindowWalk walk = WalkWindow(points, index, 60.0, [points, &memo](std::int32_t later, std::int32_t earlier) {
    return memo.distance(PositionOf(points[later]), PositionOf(points[earlier]), static_cast<std::size_t>(earlier));
  });
  return SpeedAndClimbOf(points, index, walk);
}

double WindowSpeed10(const TrackPoint* points, std::int32_t index) {
  if (index <= 0 || points[index].startsSegment()) {
    return 0.0;
  }
  return WalkWindow(points, index, 10.0).distance * 0.36;
}

}  // namespace logvane::core
