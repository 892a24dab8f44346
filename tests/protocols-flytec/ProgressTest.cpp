#include <gtest/gtest.h>

#include "protocols/flytec/Progress.h"

using namespace logvane::protocols::flytec;

TEST(FlytecProgress, RemainingFromTheListedDuration) {
  ProgressAnchors a;
  a.firstPointTime = 1000;
  a.expectedDuration = 3600;
  // 600 s of the flight took 10 s: 3000 s of flight still take 50 s.
  EXPECT_EQ(RemainingSeconds(a, 601, 1600, 10000), 50);
  // Rounded: 3599 s of flight left at 1 ms per second of flight.
  EXPECT_EQ(RemainingSeconds(a, 2, 1001, 1), 4);  // 3.599 s
  // Equal times: nothing covered yet.
  EXPECT_EQ(RemainingSeconds(a, 1, 1000, 1000), kRemainingMax);
  // Past the listed end.
  EXPECT_EQ(RemainingSeconds(a, 5000, 4700, 40000), 0);
  // A slow line is limited to 5999 s.
  EXPECT_EQ(RemainingSeconds(a, 3, 1002, 10000000), kRemainingMax);
}

TEST(FlytecProgress, RemainingFromAnExpectedCount) {
  ProgressAnchors a;
  a.expectedPoints = 1000;
  EXPECT_EQ(RemainingSeconds(a, 250, 0, 5000), 15);  // 750 * 5 / 250
  EXPECT_EQ(RemainingSeconds(a, 1000, 0, 5000), 0);
  EXPECT_EQ(RemainingSeconds(a, 1200, 0, 5000), 0);
}

TEST(FlytecProgress, Texts) {
  EXPECT_EQ(TrackPositionText(1, true, 0), "Receiving track log");
  EXPECT_EQ(TrackPositionText(1, false, 0), "Receiving track log");
  EXPECT_EQ(TrackPositionText(2, false, 0), "");
  EXPECT_EQ(TrackPositionText(100, false, 0), "");
  EXPECT_EQ(TrackPositionText(101, false, 77), "Track position 101");
  EXPECT_EQ(TrackPositionText(201, true, 125), "Track position 201 (2m 5s)");
  EXPECT_EQ(TrackPositionText(18001, true, 5999), "Track position 18001 (99m 59s)");
}
