#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/Geodesy.h"
#include "core/TrackRotation.h"

using namespace logvane::core;

namespace {

constexpr double kPi = 3.14159265358979323846;

Semicircle Deg(double degrees) {
  return static_cast<Semicircle>(std::lround(degrees * 2147483648.0 / 180.0));
}

SemicirclePosition At(double latDeg, double lonDeg) { return {Deg(latDeg), Deg(lonDeg)}; }

// Central angle between two stored positions (haversine, radians).
double Angle(SemicirclePosition a, SemicirclePosition b) {
  const GeoPosition p = SemicirclesToRadians(a), q = SemicirclesToRadians(b);
  const double h = std::pow(std::sin((q.latitude - p.latitude) / 2), 2) +
                   std::cos(p.latitude) * std::cos(q.latitude) *
                       std::pow(std::sin((q.longitude - p.longitude) / 2), 2);
  return 2 * std::asin(std::sqrt(h));
}

TrackPoint PointAt(SemicirclePosition position, GpsTime time) {
  TrackPoint p;
  p.latitude = position.latitude;
  p.longitude = position.longitude;
  p.time = time;
  p.flags = time % 3 == 0 ? kSegmentStartFlag : 0;
  p.gpsAltitude = static_cast<std::int32_t>(time) * 10 - 500;
  p.pressureAltitude = static_cast<std::int32_t>(time) + 7;
  p.depth = 0.25f * static_cast<float>(time);
  return p;
}

SemicirclePosition PositionOf(const TrackPoint& p) { return {p.latitude, p.longitude}; }

struct Pair {
  const char* what;
  SemicirclePosition a, b;
};

const Pair kPairs[] = {
    {"north-east, Alps", At(46.5, 7.9), At(46.9, 8.6)},
    {"due north", At(10, 20), At(12, 20)},
    {"due south", At(10, 20), At(8, 20)},
    {"due west", At(-33.9, 18.4), At(-33.9, 17.1)},
    {"southern hemisphere, south-east", At(-45.0, 170.0), At(-47.5, 172.25)},
    {"across the date line", At(-17.0, 179.5), At(-16.0, -179.0)},
    {"long leg", At(51.5, -0.1), At(40.7, -74.0)},
    {"near the pole", At(89.0, 0.0), At(88.0, 90.0)},
};

}  // namespace

TEST(TrackRotation, StartGoesToOriginAndEndOntoTheEquatorEast) {
  for (const Pair& c : kPairs) {
    std::vector<TrackPoint> points = {PointAt(c.a, 1), PointAt(c.b, 2)};
    RotateTrackPoints(points, c.a, c.b);
    const double distance = Angle(c.a, c.b);
    EXPECT_NEAR(points[0].latitude, 0, 2) << c.what;
    EXPECT_NEAR(points[0].longitude, 0, 2) << c.what;
    EXPECT_NEAR(points[1].latitude, 0, 2) << c.what;
    EXPECT_GT(points[1].longitude, 0) << c.what;
    EXPECT_NEAR(points[1].longitude, RadiansToSemicircle(distance), 4) << c.what;
    const RotationFrame frame = MakeRotationFrame(SemicirclesToRadians(c.a), SemicirclesToRadians(c.b));
    EXPECT_NEAR(frame.angularDistance, distance, 1e-8) << c.what;
  }
}

TEST(TrackRotation, KeepsAnglesBetweenPointsAndEverythingButPositions) {
  // Points around the start, out to 80 degrees of arc, and one behind it.
  const SemicirclePosition a = At(46.5, 7.9);
  const std::vector<SemicirclePosition> positions = {
      a,           At(46.5001, 7.9001), At(47.0, 8.0),   At(45.0, 5.0),  At(20.0, 30.0),
      At(-10, 0),  At(60.0, -40.0),     At(46.5, 100.0), At(10.0, 80.0), At(80.0, 170.0)};
  std::vector<TrackPoint> points;
  for (std::size_t i = 0; i < positions.size(); ++i)
    points.push_back(PointAt(positions[i], static_cast<GpsTime>(100 + i)));
  for (const Pair& c : kPairs) {
    std::vector<TrackPoint> rotated = points;
    RotateTrackPoints(rotated, c.a, c.b);
    for (std::size_t i = 0; i < points.size(); ++i) {
      TrackPoint expected = points[i];
      expected.latitude = rotated[i].latitude;
      expected.longitude = rotated[i].longitude;
      EXPECT_EQ(rotated[i], expected) << c.what << " " << i;
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_NEAR(Angle(PositionOf(rotated[i]), PositionOf(rotated[j])),
                    Angle(PositionOf(points[i]), PositionOf(points[j])), 2e-8)
            << c.what << " " << i << "-" << j;
      }
    }
  }
}

TEST(TrackRotation, PointsBeyondAQuarterCircleKeepTheirLongitude) {
  // With A and B on the equator the rotation is the identity, also where
  // the longitude comes from pi - asin U.
  const SemicirclePosition a = At(0, 0), b = At(0, 10);
  const struct {
    SemicirclePosition in;
  } cases[] = {{At(0, 120)}, {At(0, -120)}, {At(30, 150)}, {At(-30, -179.5)}, {At(10, 95)}};
  for (const auto& c : cases) {
    std::vector<TrackPoint> points = {PointAt(c.in, 1)};
    RotateTrackPoints(points, a, b);
    EXPECT_NEAR(points[0].latitude, c.in.latitude, 2);
    EXPECT_NEAR(points[0].longitude, c.in.longitude, 2);
  }
  // 180 degrees east is held as the most negative semicircle value.
  std::vector<TrackPoint> back = {PointAt({0, std::numeric_limits<Semicircle>::min()}, 1)};
  RotateTrackPoints(back, a, b);
  EXPECT_EQ(back[0].latitude, 0);
  EXPECT_EQ(back[0].longitude, std::numeric_limits<Semicircle>::min());
}

TEST(TrackRotation, SameOrOppositePositionsGiveAFiniteFrame) {
  const struct {
    GeoPosition a, b;
  } cases[] = {{{0.5, 0.5}, {0.5, 0.5}}, {{0.5, 0.25}, {-0.5, 0.25 + kPi}}};
  for (const auto& c : cases) {
    const RotationFrame frame = MakeRotationFrame(c.a, c.b);
    EXPECT_TRUE(std::isfinite(frame.sinBearing));
    EXPECT_TRUE(std::isfinite(frame.cosBearing));
    const GeoPosition p = RotatePosition(frame, {0.1, 0.2});
    EXPECT_TRUE(std::isfinite(p.latitude));
    EXPECT_TRUE(std::isfinite(p.longitude));
  }
}

TEST(TrackRotation, PositionsTooClose) {
  constexpr Semicircle kMax = std::numeric_limits<Semicircle>::max();
  constexpr Semicircle kMin = std::numeric_limits<Semicircle>::min();
  const struct {
    SemicirclePosition start, end;
    bool tooClose;
  } cases[] = {
      {{0, 0}, {0, 0}, true},
      {At(46.5, 7.9), At(46.5, 7.9), true},
      {{100, 100}, {100 + 3314, 100 - 3314}, true},
      {{100, 100}, {100 + 3315, 100}, false},
      {{100, 100}, {100, 100 - 3315}, false},
      {{-5000, 0}, {-5000 + 3314, 3314}, true},
      {{kMin, kMin}, {kMax, kMax}, false},  // no overflow in the difference
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PositionsTooClose(c.start, c.end), c.tooClose)
        << c.start.latitude << "," << c.start.longitude << " " << c.end.latitude << ","
        << c.end.longitude;
  }
  EXPECT_STREQ(kPositionsTooCloseText, "Positions are too close");
  EXPECT_STREQ(kRotateTrackCaption, "Rotate track log");
  EXPECT_STREQ(kDecodePositionCaption, "Decode position");
}
