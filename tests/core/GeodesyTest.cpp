// Geodesy checked against GeographicLib as the independent reference:
// distances to better than 0.1 mm, UTM both ways to better than 1 mm inside
// a zone, plus the zone and band rules and the windowed speed.

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/Geodesy.h"

namespace core = logvane::core;
using core::GeoPosition;
using core::SemicirclePosition;
using core::TrackPoint;
using core::UtmPosition;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = 0.01745329251994;  // the program's factor

GeoPosition Deg(double latitude, double longitude) {
  return {latitude * kDegreesToRadians, longitude * kDegreesToRadians};
}

// The same angle in GeographicLib's degrees.
double RefDeg(double radians) { return radians * 180.0 / kPi; }

double ReferenceDistance(GeoPosition a, GeoPosition b) {
  double s12 = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(RefDeg(a.latitude), RefDeg(a.longitude),
                                           RefDeg(b.latitude), RefDeg(b.longitude), s12);
  return s12;
}

constexpr double kMillimetre = 1e-3;
constexpr double kTenthMillimetre = 1e-4;

}  // namespace

TEST(AngleUnits, SemicircleConversions) {
  EXPECT_DOUBLE_EQ(core::SemicircleToRadians(1 << 30), kPi / 2);
  EXPECT_DOUBLE_EQ(core::SemicircleToRadians(std::numeric_limits<std::int32_t>::min()), -kPi);
  const GeoPosition g = core::SemicirclesToRadians({1 << 29, -(1 << 30)});
  EXPECT_DOUBLE_EQ(g.latitude, kPi / 4);
  EXPECT_DOUBLE_EQ(g.longitude, -kPi / 2);

  // Rounded half away from zero.
  EXPECT_EQ(core::RadiansToSemicircle(2.5 / 683565275.5764316), 3);
  EXPECT_EQ(core::RadiansToSemicircle(-2.5 / 683565275.5764316), -3);
  EXPECT_EQ(core::RadiansToSemicircle(2.4 / 683565275.5764316), 2);
  EXPECT_EQ(core::RadiansToSemicircle(kPi / 2), 1 << 30);
  // 180 degrees east is 2^31, the same meridian as 180 degrees west.
  EXPECT_EQ(core::RadiansToSemicircle(kPi), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(core::RadiansToSemicircle(std::nan("")), 0);

  for (const std::int32_t v : {0, 1, -1, 123456789, -987654321, (1 << 30) - 7}) {
    EXPECT_EQ(core::RadiansToSemicircle(core::SemicircleToRadians(v)), v) << v;
  }
  const SemicirclePosition p{1 << 29, -(1 << 28)};
  EXPECT_EQ(core::RadiansToSemicircles(core::SemicirclesToRadians(p)), p);
}

TEST(AngleUnits, DisplayUnits) {
  // 90 degrees = 32400000 hundredths of an arc second = 5400000 thousandths of a minute.
  const auto centi = core::SemicirclesToCentiArcsec({1 << 30, -(1 << 30)});
  EXPECT_EQ(centi.latitude, 32400000);
  EXPECT_EQ(centi.longitude, -32400000);
  const auto milli = core::SemicirclesToMilliMinutes({1 << 30, -(1 << 29)});
  EXPECT_EQ(milli.latitude, 5400000);
  EXPECT_EQ(milli.longitude, -2700000);
  // One semicircle is 0.03 hundredths: rounds to 0; 17 semicircles give 0.51 -> 1.
  EXPECT_EQ(core::SemicirclesToCentiArcsec({1, -17}).latitude, 0);
  EXPECT_EQ(core::SemicirclesToCentiArcsec({1, -17}).longitude, -1);
}

TEST(GeodesicDistance, AgreesWithGeographicLib) {
  struct Case {
    double lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {
      {45.8130, 6.2467, 45.9058, 6.4283},     // a cross-country leg in the Alps
      {46.0, 7.0, 46.0, 7.0001},              // about 8 m
      {46.0, 7.0, 46.00001, 7.0},             // about 1 m on a meridian
      {-33.8688, 151.2093, 51.5074, -0.1278},  // Sydney to London
      {40.7128, -74.0060, -22.9068, -43.1729},  // New York to Rio
      {10.0, 179.5, 12.0, -179.5},            // across the antimeridian
      {-20.0, -179.9, -25.0, 179.2},          // across the antimeridian, south
      {-80.0, 10.0, 80.0, 10.0},              // one meridian, pole to pole almost
      {30.0, -100.0, 60.0, -100.0},           // one meridian, north
      {-10.0, 25.0, -70.0, 25.0},             // one meridian, south
      {0.0, 0.0, 0.0, 90.0},                  // along the equator
      {0.0, -30.0, 0.0, 10.0},                // along the equator, westwards start
      {0.0, 0.0, 0.0, 179.0},                 // long line on the equator
      {-45.0, 170.0, 45.0, -170.0},           // hemispheres and antimeridian crossed
      {89.0, 0.0, 89.0, 180.0},               // over the north pole
      {-89.5, 45.0, -89.5, -135.0},           // over the south pole
      {1.0, 2.0, -1.0, -2.0},                 // across the equator and Greenwich
      {64.1466, -21.9426, 35.6762, 139.6503},  // Reykjavik to Tokyo
      {-54.8, -68.3, 78.2, 15.6},             // Ushuaia to Longyearbyen
      {20.0, 0.0, -19.0, 175.0},              // long but not nearly antipodal
  };
  for (const Case& c : cases) {
    const GeoPosition a = Deg(c.lat1, c.lon1);
    const GeoPosition b = Deg(c.lat2, c.lon2);
    const auto d = core::GeodesicDistance(a, b);
    ASSERT_TRUE(d.has_value()) << c.lat1 << ' ' << c.lon1 << ' ' << c.lat2 << ' ' << c.lon2;
    EXPECT_NEAR(*d, ReferenceDistance(a, b), kTenthMillimetre)
        << c.lat1 << ' ' << c.lon1 << ' ' << c.lat2 << ' ' << c.lon2;
    // The same line walked the other way.
    const auto back = core::GeodesicDistance(b, a);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, *d, kTenthMillimetre);
  }
}

TEST(GeodesicDistance, RandomLinesStayWithinATenthOfAMillimetre) {
  // The iteration runs until lambda settles to 1e-12 rad, so also lines
  // longer than a quarter of the globe keep the series' own accuracy.
  std::mt19937 random(20240601u);
  std::uniform_real_distribution<double> latitude(-89.9, 89.9);
  std::uniform_real_distribution<double> longitude(-180.0, 180.0);
  int measured = 0;
  for (int i = 0; i < 4000; ++i) {
    const GeoPosition a = Deg(latitude(random), longitude(random));
    const GeoPosition b = Deg(latitude(random), longitude(random));
    double s12 = 0.0;
    const double arc = GeographicLib::Geodesic::WGS84().Inverse(
        RefDeg(a.latitude), RefDeg(a.longitude), RefDeg(b.latitude), RefDeg(b.longitude), s12);
    if (arc > 179.0) {
      continue;  // nearly antipodal
    }
    ++measured;
    const auto d = core::GeodesicDistance(a, b);
    ASSERT_TRUE(d.has_value());
    ASSERT_NEAR(*d, s12, kTenthMillimetre) << RefDeg(a.latitude) << ' ' << RefDeg(a.longitude) << ' '
                               << RefDeg(b.latitude) << ' ' << RefDeg(b.longitude);
  }
  EXPECT_GT(measured, 3900);
}

TEST(GeodesicDistance, IdenticalAndNearlyIdenticalPointsGiveZero) {
  const GeoPosition p = Deg(45.5, 6.25);
  EXPECT_EQ(core::GeodesicDistance(p, p), std::optional<double>(0.0));
  // Inside the thresholds: 1.5e-9 rad of latitude, 1e-9 rad of longitude.
  const GeoPosition q{p.latitude + 1.4e-9, p.longitude - 0.9e-9};
  EXPECT_EQ(core::GeodesicDistance(p, q), std::optional<double>(0.0));
  // Just outside them a real, centimetre-long line is measured.
  const GeoPosition r{p.latitude + 2e-9, p.longitude};
  const auto d = core::GeodesicDistance(p, r);
  ASSERT_TRUE(d.has_value());
  EXPECT_NEAR(*d, 2e-9 * 6.37e6, 2e-3);
}

TEST(GeodesicDistance, NearlyAntipodalPointsGiveNoValue) {
  const GeoPosition pairs[][2] = {
      {Deg(0.0, 0.0), Deg(0.5, 179.5)},
      {Deg(0.0, 0.0), Deg(0.0, 179.9)},
      {Deg(30.0, 40.0), Deg(-30.0, -140.0)},
  };
  for (const auto& pair : pairs) {
    EXPECT_FALSE(core::GeodesicDistance(pair[0], pair[1]).has_value());
    EXPECT_EQ(core::GeodesicDistanceOrZero(pair[0], pair[1]), 0.0);
  }
  const GeoPosition a = Deg(45.0, 6.0);
  const GeoPosition b = Deg(45.1, 6.0);
  EXPECT_EQ(core::GeodesicDistanceOrZero(a, b), *core::GeodesicDistance(a, b));
}

namespace {

struct UtmCase {
  double lat, lon;
  int zone;  // the zone the position lies in (standard rule)
};

const UtmCase kUtmCases[] = {
    {45.8, 6.25, 32},   {46.0, 7.5, 32},    {-33.9, 151.2, 56}, {-0.001, 3.0, 31},
    {0.001, -2.9, 30},  {60.0, 10.0, 32},   {70.5, 25.0, 35},   {-45.0, -70.5, 19},
    {-79.5, 170.0, 59}, {83.5, -40.0, 24},  {35.0, 141.0, 54},  {10.0, -84.0, 17},
    {51.5, -0.13, 30},  {-8.0, 115.0, 50},  {20.0, 179.9, 60},  {-60.0, -179.9, 1},
};

}  // namespace

TEST(Utm, ForwardAgreesWithGeographicLib) {
  const auto& reference = GeographicLib::TransverseMercator::UTM();
  for (const UtmCase& c : kUtmCases) {
    const GeoPosition p = Deg(c.lat, c.lon);
    const UtmPosition utm = core::LatLonToUtm(p, 0);
    ASSERT_EQ(utm.zone, c.zone) << c.lat << ' ' << c.lon;
    double x = 0.0;
    double y = 0.0;
    reference.Forward(6.0 * c.zone - 183.0, RefDeg(p.latitude), RefDeg(p.longitude), x, y);
    EXPECT_NEAR(utm.easting, x + 500000.0, kMillimetre) << c.lat << ' ' << c.lon;
    EXPECT_NEAR(utm.northing, y + (c.lat < 0 ? 10000000.0 : 0.0), kMillimetre)
        << c.lat << ' ' << c.lon;

    // And the standard grid of GeographicLib itself.
    int zone = 0;
    bool northp = false;
    double gx = 0.0;
    double gy = 0.0;
    GeographicLib::UTMUPS::Forward(RefDeg(p.latitude), RefDeg(p.longitude), zone, northp, gx, gy);
    EXPECT_EQ(zone, c.zone);
    EXPECT_EQ(northp, c.lat >= 0);
    EXPECT_NEAR(utm.easting, gx, kMillimetre);
    EXPECT_NEAR(utm.northing, gy, kMillimetre);
  }
}

TEST(Utm, InverseAgreesWithGeographicLib) {
  for (const UtmCase& c : kUtmCases) {
    const GeoPosition p = Deg(c.lat, c.lon);
    int zone = 0;
    bool northp = false;
    double x = 0.0;
    double y = 0.0;
    GeographicLib::UTMUPS::Forward(RefDeg(p.latitude), RefDeg(p.longitude), zone, northp, x, y);
    UtmPosition utm;
    utm.zone = zone;
    utm.band = northp ? 'N' : 'M';
    utm.easting = x;
    utm.northing = y;
    const GeoPosition back = core::UtmToLatLon(utm);
    // Compare on the ground: metres along the meridian and the parallel.
    const double northError = (back.latitude - p.latitude) * 6.3568e6;
    double eastDiff = back.longitude - p.longitude;
    eastDiff = std::remainder(eastDiff, 2 * kPi);
    const double eastError = eastDiff * 6.3781e6 * std::cos(p.latitude);
    EXPECT_LT(std::fabs(northError), kMillimetre) << c.lat << ' ' << c.lon;
    EXPECT_LT(std::fabs(eastError), kMillimetre) << c.lat << ' ' << c.lon;
  }
}

TEST(Utm, TransverseMercatorAcrossTheZone) {
  const auto& reference = GeographicLib::TransverseMercator::UTM();
  for (double lat = -80.0; lat <= 84.0; lat += 8.2) {
    for (double offset = -3.0; offset <= 3.0; offset += 0.75) {
      const double centralDeg = 9.0;
      const GeoPosition p = Deg(lat, centralDeg + offset);
      const core::PlanePoint plane = core::TransverseMercator(p, centralDeg * kDegreesToRadians);
      double x = 0.0;
      double y = 0.0;
      reference.Forward(RefDeg(centralDeg * kDegreesToRadians), RefDeg(p.latitude),
                        RefDeg(p.longitude), x, y);
      EXPECT_NEAR(plane.x, x, kMillimetre) << lat << ' ' << offset;
      EXPECT_NEAR(plane.y, y, kMillimetre) << lat << ' ' << offset;

      // Round trip through the grid.
      UtmPosition utm{plane.x + 500000.0, plane.y + (lat < 0 ? 10000000.0 : 0.0), 32,
                      lat < 0 ? 'C' : 'N'};
      const GeoPosition back = core::UtmToLatLon(utm);
      EXPECT_NEAR(back.latitude, p.latitude, kMillimetre / 6.3e6) << lat << ' ' << offset;
      EXPECT_NEAR((back.longitude - p.longitude) * std::cos(p.latitude), 0.0,
                  kMillimetre / 6.3e6)
          << lat << ' ' << offset;
    }
  }
}

TEST(Utm, ZonesAndBands) {
  struct Case {
    double lat, lon;
    int requested;
    int zone;
    char band;
  };
  const Case cases[] = {
      {59.5, 5.0, 0, 32, 'V'},    // south-west Norway
      {59.5, 2.9, 0, 31, 'V'},    // west of the widened zone
      {59.5, 3.0, 0, 32, 'V'},    // its western edge is included
      {59.5, 12.0, 0, 33, 'V'},   // its eastern edge is not
      {55.9, 5.0, 0, 31, 'U'},    // band U has no exception
      {75.0, 8.0, 0, 31, 'X'},    // Svalbard
      {75.0, 9.0, 0, 33, 'X'},
      {75.0, 20.9, 0, 33, 'X'},
      {75.0, 21.0, 0, 35, 'X'},
      {75.0, 33.0, 0, 37, 'X'},
      {75.0, 41.9, 0, 37, 'X'},
      {75.0, 42.0, 0, 38, 'X'},
      {75.0, -1.0, 0, 30, 'X'},
      {0.0, 0.0, 0, 31, 'N'},     // each band includes its lower bound
      {-0.0001, 0.0, 0, 31, 'M'},
      {8.0, 0.0, 0, 31, 'P'},
      {-80.0, 0.0, 0, 31, 'C'},
      {-80.001, 0.0, 0, 31, 'B'},
      {-85.0, 0.0, 0, 31, 'B'},
      {72.0, 50.0, 0, 39, 'X'},
      {83.99, 50.0, 0, 39, 'X'},
      {84.0, 50.0, 0, 39, 'Y'},
      {89.0, 50.0, 0, 39, 'Y'},
      {10.0, 180.0, 0, 60, 'P'},  // 180 E clamps into zone 60
      {10.0, -180.0, 0, 1, 'P'},
      {10.0, -179.99, 0, 1, 'P'},
      {10.0, 179.99, 0, 60, 'P'},
      {45.0, 6.0, 0, 32, 'T'},
      {45.0, 5.99, 0, 31, 'T'},
      {45.0, 6.0, 31, 31, 'T'},   // a requested zone is used as given
      {59.5, 5.0, 31, 31, 'V'},
  };
  for (const Case& c : cases) {
    const UtmPosition utm = core::LatLonToUtm(Deg(c.lat, c.lon), c.requested);
    EXPECT_EQ(utm.zone, c.zone) << c.lat << ' ' << c.lon;
    EXPECT_EQ(utm.band, c.band) << c.lat << ' ' << c.lon;
  }
}

TEST(Utm, AutomaticZoneMatchesTheStandardGrid) {
  for (double lat = -79.95; lat < 84.0; lat += 0.7) {
    for (double lon = -179.95; lon < 180.0; lon += 0.9) {
      const GeoPosition p = Deg(lat, lon);
      const int expected =
          GeographicLib::UTMUPS::StandardZone(RefDeg(p.latitude), RefDeg(p.longitude));
      ASSERT_EQ(core::LatLonToUtm(p, 0).zone, expected) << lat << ' ' << lon;
    }
  }
}

TEST(Utm, PolarBandsAreStillProjected) {
  const UtmPosition south = core::LatLonToUtm(Deg(-85.0, 10.0), 0);
  EXPECT_EQ(south.band, 'B');
  EXPECT_EQ(south.zone, 32);
  EXPECT_TRUE(std::isfinite(south.easting));
  EXPECT_GT(south.northing, 0.0);
  EXPECT_LT(south.northing, 1000000.0);  // 10000000 false northing + about -9.44e6
  const GeoPosition back = core::UtmToLatLon(south);
  EXPECT_NEAR(back.latitude / kDegreesToRadians, -85.0, 1e-6);
  EXPECT_NEAR(back.longitude / kDegreesToRadians, 10.0, 1e-6);
}

TEST(Utm, BandLetterDecidesTheHemisphereOnTheWayBack) {
  const UtmPosition south{500000.0, 9000000.0, 32, 'M'};
  const UtmPosition north{500000.0, 9000000.0, 32, 'N'};
  EXPECT_LT(core::UtmToLatLon(south).latitude, 0.0);
  EXPECT_GT(core::UtmToLatLon(north).latitude, 1.4);  // about 81 degrees
  // Central meridian of zone 32 is 9 E.
  EXPECT_NEAR(core::UtmToLatLon(north).longitude, 9.0 * kDegreesToRadians, 1e-12);
}

// --- windowed speed and climb ---

namespace {

// A point moved northwards from 45 N, 6 E by metres (about), at time t.
TrackPoint PointAt(double northMetres, std::uint32_t time, std::int32_t altitudeDm,
                   bool segmentStart = false) {
  TrackPoint p;
  p.time = time;
  p.latitude = core::RadiansToSemicircle(45.0 * kDegreesToRadians + northMetres / 6367000.0);
  p.longitude = core::RadiansToSemicircle(6.0 * kDegreesToRadians);
  p.gpsAltitude = altitudeDm;
  p.flags = segmentStart ? core::kSegmentStartFlag : 0u;
  return p;
}

double Leg(const std::vector<TrackPoint>& points, int later, int earlier) {
  return core::GeodesicDistanceOrZero(
      core::SemicirclesToRadians({points[later].latitude, points[later].longitude}),
      core::SemicirclesToRadians({points[earlier].latitude, points[earlier].longitude}));
}

}  // namespace

TEST(WindowSpeed, FullWindowOfEvenPairs) {
  // A point every 10 s, 100 m apart, climbing 1 m per point.
  std::vector<TrackPoint> points;
  for (int i = 0; i < 12; ++i) {
    points.push_back(PointAt(100.0 * i, 1000u + 10u * i, 10 * i));
  }
  double sum60 = 0.0;
  for (int k = 0; k < 6; ++k) {
    sum60 += Leg(points, 11 - k, 10 - k);
  }
  const core::SpeedAndClimb r = core::WindowSpeedAndClimb(points.data(), 11);
  EXPECT_NEAR(r.speedKmh, sum60 * 0.06, 1e-9);
  EXPECT_NEAR(r.speedKmh, 36.0, 0.1);
  EXPECT_NEAR(r.climbMs, 60 * 0.001666667, 1e-12);
  EXPECT_NEAR(core::WindowSpeed10(points.data(), 11), Leg(points, 11, 10) * 0.36, 1e-9);
}

TEST(WindowSpeed, FractionOfTheLastPair) {
  // 25 s between points: 25 + 25 + 10 of the third pair's 25 s.
  std::vector<TrackPoint> points;
  const std::int32_t altitudes[] = {0, 300, 100, 500, 800};
  for (int i = 0; i < 5; ++i) {
    points.push_back(PointAt(200.0 * i * (i % 2 == 0 ? 1.0 : 1.1), 5000u + 25u * i, altitudes[i]));
  }
  const double expected = Leg(points, 4, 3) + Leg(points, 3, 2) + 0.4 * Leg(points, 2, 1);
  const core::SpeedAndClimb r = core::WindowSpeedAndClimb(points.data(), 4);
  EXPECT_NEAR(r.speedKmh, expected * 0.06, 1e-9);
  // Earlier end: altitude of point 2 (100) + 0.4 * (300 - 100) = 180 dm.
  EXPECT_NEAR(r.climbMs, (800 - 180) * 0.001666667, 1e-9);
  // 10 s window: 10 / 25 of the last pair.
  EXPECT_NEAR(core::WindowSpeed10(points.data(), 4), 0.4 * Leg(points, 4, 3) * 0.36, 1e-9);
}

TEST(WindowSpeed, SegmentStartAndFirstPoint) {
  std::vector<TrackPoint> points;
  for (int i = 0; i < 8; ++i) {
    points.push_back(PointAt(50.0 * i, 100u + 10u * i, 20 * i, i == 5));
  }
  // Index 0 and a segment start give zero.
  EXPECT_EQ(core::WindowSpeedAndClimb(points.data(), 0).speedKmh, 0.0);
  EXPECT_EQ(core::WindowSpeedAndClimb(points.data(), 5).speedKmh, 0.0);
  EXPECT_EQ(core::WindowSpeedAndClimb(points.data(), 5).climbMs, 0.0);
  EXPECT_EQ(core::WindowSpeed10(points.data(), 5), 0.0);
  // Right behind the segment start only 20 s of distance exist; still x 0.06.
  const core::SpeedAndClimb r = core::WindowSpeedAndClimb(points.data(), 7);
  EXPECT_NEAR(r.speedKmh, (Leg(points, 7, 6) + Leg(points, 6, 5)) * 0.06, 1e-9);
  EXPECT_NEAR(r.climbMs, (140 - 100) * 0.001666667, 1e-9);
  // The walk stops at point 0 as well.
  const core::SpeedAndClimb early = core::WindowSpeedAndClimb(points.data(), 2);
  EXPECT_NEAR(early.speedKmh, (Leg(points, 2, 1) + Leg(points, 1, 0)) * 0.06, 1e-9);
}

TEST(WindowSpeed, EqualTimesAddNothing) {
  // The same walk with and without a repeated fix.
  std::vector<TrackPoint> plain;
  for (int i = 0; i < 10; ++i) {
    plain.push_back(PointAt(80.0 * i, 10u * i, 0));
  }
  std::vector<TrackPoint> repeated = plain;
  repeated.insert(repeated.begin() + 6, repeated[5]);
  const double a = core::WindowSpeedAndClimb(plain.data(), 9).speedKmh;
  const double b = core::WindowSpeedAndClimb(repeated.data(), 10).speedKmh;
  EXPECT_NEAR(a, b, 1e-9);
  EXPECT_GT(a, 0.0);

  // A fix with the same time but elsewhere: the later position stays, so the
  // next pair is measured from it.
  std::vector<TrackPoint> jump = {PointAt(0.0, 0u, 0), PointAt(100.0, 10u, 0),
                                  PointAt(500.0, 10u, 0), PointAt(600.0, 20u, 0)};
  const double expected = Leg(jump, 3, 2) + Leg(jump, 2, 0);
  EXPECT_NEAR(core::WindowSpeedAndClimb(jump.data(), 3).speedKmh, expected * 0.06, 1e-9);
}
