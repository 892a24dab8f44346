#include "analysis/SyntheticTrack.h"

#include <gtest/gtest.h>

#include "core/Geodesy.h"
#include "core/GpsTime.h"

namespace logvane::analysis {
namespace {

core::UtmPosition Utm(const core::TrackPoint& p) {
  return core::LatLonToUtm(core::SemicirclesToRadians({p.latitude, p.longitude}), 32);
}

TEST(SyntheticTrack, StartsAt60North10EastAndWalksInEqualSteps) {
  const SyntheticTrack t = DecodeSyntheticTrack("1000,0,4\r\n1000,-2000,2\r\n");
  EXPECT_EQ(t.status, SyntheticTrackStatus::Complete);
  ASSERT_EQ(t.points.size(), 7u);
  const core::GeoPosition start = core::SemicirclesToRadians({t.points[0].latitude, t.points[0].longitude});
  EXPECT_NEAR(start.latitude / core::kDegreesToRadians, 60.0, 1e-7);
  EXPECT_NEAR(start.longitude / core::kDegreesToRadians, 10.0, 1e-7);
  EXPECT_EQ(t.points[0].flags, core::kSegmentStartFlag);
  EXPECT_EQ(t.points[0].time, core::CalendarToGpsTime({2009, 7, 0, 1, 12, 0, 0, 0}));
  const core::UtmPosition origin = Utm(t.points[0]);
  const double expected[][2] = {{250, 0}, {500, 0}, {750, 0}, {1000, 0}, {1000, -1000}, {1000, -2000}};
  for (std::size_t i = 1; i < t.points.size(); ++i) {
    EXPECT_EQ(t.points[i].flags, 0u);
    EXPECT_EQ(t.points[i].gpsAltitude, 0);
    EXPECT_EQ(t.points[i].time, t.points[0].time + i);
    const core::UtmPosition u = Utm(t.points[i]);
    EXPECT_NEAR(u.easting - origin.easting, expected[i - 1][0], 0.05) << i;
    EXPECT_NEAR(u.northing - origin.northing, expected[i - 1][1], 0.05) << i;
  }
}

TEST(SyntheticTrack, LinesNeedTheirEnd) {
  EXPECT_EQ(DecodeSyntheticTrack("100,0,5").points.size(), 1u);  // no line end: ignored
  EXPECT_EQ(DecodeSyntheticTrack("100,0,5\n\n\r\n200,0,5").points.size(), 6u);
  EXPECT_EQ(DecodeSyntheticTrack("").points.size(), 1u);
  EXPECT_EQ(DecodeSyntheticTrack(" 100, 0, 5 trailing text\n").points.size(), 6u);
}

TEST(SyntheticTrack, ABadLineStopsKeepingThePointsBefore) {
  for (const char* text : {"100,0,5\nx,1,2\n100,0,5\n", "100,0,5\n1,2\n", "100,0,5\n1;2;3\n",
                           "100,0,5\n99999999999,0,1\n"}) {
    const SyntheticTrack t = DecodeSyntheticTrack(text);
    EXPECT_EQ(t.status, SyntheticTrackStatus::BadParameter) << text;
    EXPECT_EQ(t.points.size(), 6u) << text;
  }
}

TEST(SyntheticTrack, StepsOfZeroOrLessOnlyMoveTheOffset) {
  const SyntheticTrack t = DecodeSyntheticTrack("500,0,0\n500,0,-3\n500,100,1\n");
  ASSERT_EQ(t.points.size(), 2u);
  EXPECT_NEAR(Utm(t.points[1]).easting - Utm(t.points[0]).easting, 500.0, 0.05);
}

TEST(SyntheticTrack, RefusesMoreThanTheLimit) {
  const SyntheticTrack t = DecodeSyntheticTrack("100,0,5\n0,0,2147483647\n");
  EXPECT_EQ(t.status, SyntheticTrackStatus::TooManyPoints);
  EXPECT_EQ(t.points.size(), 6u);
}

}  // namespace
}  // namespace logvane::analysis
