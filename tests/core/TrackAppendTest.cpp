#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/GpsTime.h"
#include "core/TrackAppend.h"

using namespace logvane::core;

namespace {

std::vector<TrackPoint> WithTimes(const std::vector<GpsTime>& times, std::uint32_t flags = 0) {
  std::vector<TrackPoint> points;
  for (GpsTime t : times) {
    TrackPoint p;
    p.time = t;
    p.flags = flags;
    p.latitude = static_cast<Semicircle>(t % 1000003);  // tells the points apart
    points.push_back(p);
  }
  return points;
}

GpsTime At(int y, int mo, int d, int h, int mi, int s) {
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return CalendarToGpsTime(c);
}

}  // namespace

TEST(TrackAppend, OverlapWhenTheNewTrackDoesNotStartLater) {
  const struct {
    const char* what;
    std::vector<GpsTime> current, incoming;
    bool overlaps;
  } cases[] = {
      {"starts at the last time", {10, 100}, {100, 200}, true},
      {"starts before", {10, 100}, {99, 200}, true},
      {"starts one second later", {10, 100}, {101, 200}, false},
      {"earlier than the first point", {10, 100}, {5}, true},
      {"unsigned times", {10, 0xFFFFFF00u}, {0x7FFFFFFFu}, true},
      {"unsigned times, later", {10, 0x7FFFFFFFu}, {0x80000000u}, false},
      {"no current points", {}, {5}, false},
      {"no new points", {10}, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrackOverlaps(WithTimes(c.current), WithTimes(c.incoming)), c.overlaps) << c.what;
    const JoinedTrack joined = JoinTracks(WithTimes(c.current), WithTimes(c.incoming), true);
    EXPECT_EQ(joined.status, c.overlaps ? AppendStatus::Overlaps : AppendStatus::Appended) << c.what;
    if (c.overlaps) {
      EXPECT_TRUE(joined.points.empty()) << c.what;
    }
  }
  EXPECT_STREQ(kTrackOverlapsText, "New track overlaps current one");
  EXPECT_STREQ(kAppendTrackCaption, "Append track");
}

TEST(TrackAppend, JoinKeepsBothInOrderAndTheNewFilesPressureFlag) {
  const std::vector<TrackPoint> current = WithTimes({10, 20, 30}, kSegmentStartFlag);
  const std::vector<TrackPoint> incoming = WithTimes({40, 50}, kSegmentStartFlag);
  for (bool pressure : {false, true}) {
    const JoinedTrack joined = JoinTracks(current, incoming, pressure);
    ASSERT_EQ(joined.status, AppendStatus::Appended);
    ASSERT_EQ(joined.points.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(joined.points[i], current[i]);
    TrackPoint join = incoming[0];
    join.flags = 0;  // the join does not start a segment
    EXPECT_EQ(joined.points[3], join);
    EXPECT_EQ(joined.points[4], incoming[1]);
    EXPECT_EQ(joined.logClass, 0);
    EXPECT_FALSE(joined.timesAreUtc);
    EXPECT_EQ(joined.hasPressureAltitude, pressure);
  }
}

TEST(TrackAppend, DialogFieldTexts) {
  const GpsTime start = At(2020, 9, 20, 19, 37, 5);
  const struct {
    std::vector<GpsTime> times;
    TrackSpanTexts texts;
  } cases[] = {
      {{start, start + 600, start + 3725},
       {"2020-09-20  19:37:05", "2020-09-20  20:39:10", "01:02:05"}},
      {{start}, {"2020-09-20  19:37:05", "2020-09-20  19:37:05", "00:00:00"}},
      {{At(2009, 1, 2, 23, 59, 59), At(2009, 1, 7, 3, 59, 59)},
       {"2009-01-02  23:59:59", "2009-01-07  03:59:59", "100:00:00"}},
      {{}, {"", "", ""}},
  };
  for (const auto& c : cases) {
    const TrackSpanTexts texts = TrackSpanFieldTexts(WithTimes(c.times));
    EXPECT_EQ(texts.first, c.texts.first);
    EXPECT_EQ(texts.last, c.texts.last);
    EXPECT_EQ(texts.duration, c.texts.duration);
  }
  EXPECT_STREQ(kNewTrackLogDialogTitle, "New Track Log");
}
