// The point outline, held against GeographicLib: points on the arcs and
// circles, spacing, closing, names, the track log it becomes, and the
// altitude texts of the GPX airspace file.

#include "airspace/CtrOutline.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "airspace/OpenAirReader.h"

namespace logvane::airspace {
namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

const GeographicLib::Geodesic& Wgs84() { return GeographicLib::Geodesic::WGS84(); }

double Distance(const Degrees& a, const core::GeoPosition& b) {
  double s = 0.0;
  Wgs84().Inverse(a.latitude, a.longitude, b.latitude * kRadToDeg, b.longitude * kRadToDeg, s);
  return s;
}

double Distance(const core::GeoPosition& a, const core::GeoPosition& b) {
  return Distance(Degrees{a.latitude * kRadToDeg, a.longitude * kRadToDeg}, b);
}

// The point at a distance and bearing from a position.
Degrees Direct(const Degrees& from, double bearing, double metres) {
  Degrees to;
  Wgs84().Direct(from.latitude, from.longitude, bearing, metres, to.latitude, to.longitude);
  return to;
}

Ctr ReadOne(const std::string& text) {
  CtrList list;
  const OpenAirParse parse = ParseOpenAirText(text, nullptr, list);
  EXPECT_EQ(parse.count, 1) << parse.error;
  return list.empty() ? Ctr{} : list[0];
}

CtrSegment Arc(CtrSegmentKind kind, const Degrees& centre, char direction) {
  CtrSegment arc;
  arc.kind = kind;
  arc.centre = centre;
  arc.direction = direction;
  return arc;
}

void ExpectSpacing(const std::vector<core::GeoPosition>& outline, const std::string& what) {
  for (std::size_t i = 1; i < outline.size(); ++i) {
    EXPECT_GE(Distance(outline[i - 1], outline[i]), kOutlineMinimumSpacing - 1e-6) << what << " point " << i;
  }
}

// Centres from the equator to the far north, on and far off their zone's
// central meridian, with radii up to 50 km.
struct ArcCase {
  Degrees centre;
  double radius;
};

const ArcCase kArcs[] = {
    {{46.2, 6.1}, 5000.0},   {{46.2, 8.9}, 20000.0},  {{0.5, -77.9}, 9261.0},
    {{-33.9, 151.2}, 50000.0}, {{64.1, -21.9}, 15000.0}, {{69.6, 18.9}, 1852.0},
};

TEST(CtrOutlineTest, ArcsByAnglesAndCirclesLieOnTheirCircleWithinOneMetre) {
  for (const ArcCase& c : kArcs) {
    for (const char direction : {'+', '-'}) {
      Ctr ctr;
      CtrSegment arc = Arc(CtrSegmentKind::ArcByAngles, c.centre, direction);
      arc.radius = static_cast<std::int32_t>(c.radius);
      arc.startAngle = 30.0;
      arc.endAngle = 300.0;
      ctr.segments = {arc};
      const auto outline = OutlinePositions(ctr);
      ASSERT_TRUE(outline) << c.centre.latitude;
      // All but the closing point lie on the circle.
      for (std::size_t i = 0; i + 1 < outline->size(); ++i) {
        EXPECT_NEAR(Distance(c.centre, (*outline)[i]), arc.radius, 1.0) << c.centre.latitude << " " << i;
      }
      ExpectSpacing(*outline, "arc");
      // 270 degrees clockwise or 90 counter-clockwise, a step per started 10 degrees.
      EXPECT_EQ(outline->size(), direction == '+' ? 29u : 11u);
    }
    Ctr circle;
    CtrSegment dc = Arc(CtrSegmentKind::Circle, c.centre, '+');
    dc.radius = static_cast<std::int32_t>(c.radius);
    circle.segments = {dc};
    const auto points = OutlinePositions(circle);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 37u);
    EXPECT_EQ(points->front().latitude, points->back().latitude);
    for (const core::GeoPosition& p : *points) EXPECT_NEAR(Distance(c.centre, p), dc.radius, 1.0);
    ExpectSpacing(*points, "circle");
  }
}

TEST(CtrOutlineTest, ArcsThroughTwoPointsStartAndEndThereAndFollowTheCircle) {
  for (const ArcCase& c : kArcs) {
    for (const char direction : {'+', '-'}) {
      Ctr ctr;
      CtrSegment arc = Arc(CtrSegmentKind::ArcThroughPoints, c.centre, direction);
      arc.position = Direct(c.centre, 20.0, c.radius);
      arc.end = Direct(c.centre, 200.0, c.radius);
      ctr.segments = {arc};
      const auto outline = OutlinePositions(ctr);
      ASSERT_TRUE(outline);
      EXPECT_NEAR(Distance(arc.position, outline->front()), 0.0, 1e-3);
      for (std::size_t i = 0; i + 1 < outline->size(); ++i) {
        EXPECT_NEAR(Distance(c.centre, (*outline)[i]), c.radius, 1.0) << c.centre.latitude << " " << i;
      }
      ExpectSpacing(*outline, "arc through points");
      // Half a circle either way: 18 or 19 steps (the sweep is about 180
      // degrees), then the start once more.
      EXPECT_GE(outline->size(), 20u);
      EXPECT_LE(outline->size(), 21u);
      // Clockwise from 20 degrees passes east of the centre.
      const double side = (*outline)[9].longitude * kRadToDeg - c.centre.longitude;
      EXPECT_EQ(side > 0, direction == '+') << c.centre.latitude;
    }
  }
}

TEST(CtrOutlineTest, FullCircleArcGivesThirtySevenPointsAndOnePointGivesNone) {
  const Ctr circle = ReadOne("AN C\nV X=47N 8E\nDA 1,0,360\n");
  const auto outline = OutlinePositions(circle);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->size(), 37u);
  std::vector<core::Waypoint> waypoints;
  EXPECT_EQ(CtrOutline(ReadOne("AN P\nDP 47N 8E\n"), 0, 0, waypoints), -1);
  EXPECT_TRUE(waypoints.empty());
  EXPECT_FALSE(OutlinePositions(Ctr{}));
}

TEST(CtrOutlineTest, PolygonsCloseUnlessTheirLastPointIsNearTheirFirst) {
  const Ctr open = ReadOne("AN O\nDP 47N 8E\nDP 47.1N 8E\nDP 47.1N 8.1E\n");
  auto outline = OutlinePositions(open);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->size(), 4u);
  EXPECT_EQ(outline->back().latitude, outline->front().latitude);
  const Ctr closed = ReadOne("AN C\nDP 47N 8E\nDP 47.1N 8E\nDP 47.1N 8.1E\nDP 47.0005N 8E\n");
  outline = OutlinePositions(closed);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->size(), 4u);
  // Points within 100 m of the last one kept are dropped.
  const Ctr dense = ReadOne("AN D\nDP 47N 8E\nDP 47.0005N 8E\nDP 47.001N 8E\nDP 47.1N 8E\nDP 47.1N 8.1E\n");
  outline = OutlinePositions(dense);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->size(), 5u);
  ExpectSpacing(*outline, "dense");
}

TEST(CtrOutlineTest, AWholeAirspaceOfTheSharedDataHasItsPointsApart) {
  const Ctr ctr = ReadOne(
      "AN TMA NICE partie 3\nDP 43:38:59 N 008:01:50 E\nDP 43:32:48 N 008:24:29 E\nV D=+\n"
      "V X=43:46:14 N 007:15:16 E\nDB 43:32:48 N 008:24:29 E,43:04:57 N 007:58:39 E\nDP 43:04:57 N 007:58:39 E\n"
      "DP 43:13:51 N 007:46:03 E\nV D=-\nV X=43:39:35 N 007:13:28 E\nDB 43:13:51 N 007:46:03 E,43:38:59 N 008:01:50 E\n"
      "DP 43:38:59 N 008:01:50 E\n");
  const auto outline = OutlinePositions(ctr);
  ASSERT_TRUE(outline);
  EXPECT_GT(outline->size(), 6u);
  ExpectSpacing(*outline, "Nice");
}

TEST(CtrOutlineTest, WaypointsAreNamedByAirspaceAndIndexAndBecomeTheTrackLog) {
  EXPECT_EQ(OutlinePointId(0, 0), "CAAAAA");
  EXPECT_EQ(OutlinePointId(1, 27), "CABABB");
  EXPECT_EQ(OutlinePointId(27, 676 + 26 * 2 + 3), "CBBBCD");
  const Ctr circle = ReadOne("AN C\nV X=47N 8E\nDC 2\n");
  std::vector<core::Waypoint> waypoints;
  ASSERT_EQ(CtrOutline(circle, 1, 1000, waypoints), 0);
  ASSERT_EQ(waypoints.size(), 37u);
  EXPECT_EQ(waypoints[27].id, "CABABB");
  EXPECT_EQ(waypoints[0].symbol, 18u);
  EXPECT_EQ(waypoints[0].time, 1000u);
  EXPECT_EQ(waypoints[0].altitude, 0);
  EXPECT_TRUE(waypoints[0].comment.empty());

  core::TrackLog log;
  log.source.logClass = 7;
  log.source.hasPressureAltitude = true;
  log.source.instrumentName = "kept";
  log.rawIgc.text = "kept";
  log.saved = true;
  InstallOutlineTrackLog(log, waypoints, 1000);
  ASSERT_EQ(log.points.size(), 37u);
  EXPECT_EQ(log.points[0].flags, 1u);
  EXPECT_EQ(log.points[1].flags, 0u);
  EXPECT_EQ(log.points[3].time, 1015u);
  EXPECT_EQ(log.points[3].latitude, waypoints[3].latitude);
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_FALSE(log.source.hasPressureAltitude);
  EXPECT_FALSE(log.saved);
  EXPECT_EQ(log.source.instrumentName, "kept");
  EXPECT_EQ(log.rawIgc.text, "kept");
}

TEST(CtrOutlineTest, AltitudeTexts) {
  const std::pair<const char*, double> cases[] = {
      {"1500 ft", 457.2}, {"1500m", 1500.0},  {"1500 MSL", 0.0}, {"FL 95", 0.0},       {"GND", 0.0},
      {"2000", 2000.0},   {" 2500FT AMSL", 762.0}, {"1000 m AGL", 1000.0}, {"12,5 Ft", 12.5}, {"300 ftx", 0.0},
      {"", 0.0},
  };
  for (const auto& [text, metres] : cases) EXPECT_NEAR(ParseAltitudeText(text), metres, 1e-9) << text;
}

}  // namespace
}  // namespace logvane::airspace
