#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/TrackOrder.h"

using namespace logvane::core;

namespace {

std::vector<TrackPoint> WithTimes(const std::vector<GpsTime>& times) {
  std::vector<TrackPoint> points;
  for (std::size_t i = 0; i < times.size(); ++i) {
    TrackPoint p;
    p.time = times[i];
    p.latitude = static_cast<Semicircle>(i * 1000);  // tells the points apart
    p.gpsAltitude = static_cast<std::int32_t>(i);
    points.push_back(p);
  }
  return points;
}

std::vector<GpsTime> TimesOf(const std::vector<TrackPoint>& points, std::int32_t count) {
  std::vector<GpsTime> times;
  for (std::int32_t i = 0; i < count; ++i) times.push_back(points[static_cast<std::size_t>(i)].time);
  return times;
}

}  // namespace

TEST(TrackOrder, CountsAndRemovesBackwardPoints) {
  const struct {
    std::vector<GpsTime> times;
    std::int32_t count, firstIndex;
    std::vector<GpsTime> kept;
  } cases[] = {
      {{10, 20, 15, 30}, 1, 2, {10, 20, 30}},
      // 20 and 25 are both below the latest time 30.
      {{10, 30, 20, 25}, 2, 2, {10, 30}},
      {{10, 10, 10}, 0, -1, {10, 10, 10}},  // equal times are in order
      {{5, 4, 3, 2}, 3, 1, {5}},
      {{0, 0xFFFFFFF0u, 7}, 1, 2, {0, 0xFFFFFFF0u}},  // unsigned comparison
      {{42}, 0, -1, {42}},
      {{}, 0, -1, {}},
  };
  for (const auto& c : cases) {
    std::vector<TrackPoint> points = WithTimes(c.times);
    const BackwardPoints backward = CountBackwardPoints(points);
    EXPECT_EQ(backward.count, c.count) << ::testing::PrintToString(c.times);
    EXPECT_EQ(backward.firstIndex, c.firstIndex) << ::testing::PrintToString(c.times);
    const std::int32_t kept = RemoveBackwardPoints(points);
    EXPECT_EQ(TimesOf(points, kept), c.kept) << ::testing::PrintToString(c.times);
    points.resize(static_cast<std::size_t>(kept));
    EXPECT_EQ(CountBackwardPoints(points).count, 0);
  }
}

TEST(TrackOrder, RemovalMovesWholeRecords) {
  std::vector<TrackPoint> points = WithTimes({10, 20, 15, 30});
  const TrackPoint last = points[3];
  ASSERT_EQ(RemoveBackwardPoints(points), 3);
  EXPECT_EQ(points[2], last);
}

TEST(TrackOrder, MessagesCountPositionsFromOne) {
  EXPECT_EQ(BackwardPointsWarningText(2),
            "One or more points (the first at pos. 3) go backwards in time");
  EXPECT_EQ(BackwardPositionsQuestionText(2),
            "One or more positions (the first at pos. 3) go backwards in time. Remove ?");
  EXPECT_STREQ(kAnalyzeTrackCaption, "Analyze track");
  EXPECT_STREQ(kReadTrackLogCaption, "Read track log");
}
