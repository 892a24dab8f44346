/*
 * Tests a filter that drops track fixes which would need an implausible speed. Flights built along
 * the equator have known speeds, so the speed limit and the survivors can be checked exactly; a
 * recorded IGC track then shows the behaviour on real data. The filter works in place and returns
 * a count: survivors move to the front and the caller cuts the vector. The tests therefore build
 * the expected track before the call and resize afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/SpeedFilter.h"

using namespace logvane::core;

namespace {

// Semicircles per metre along the equator (a · dλ is the geodesic there).
constexpr double kSemicirclesPerMetre = 1.0 / (6378137.0 * 1.4629180792671596e-9);
constexpr Semicircle kSpikeOffset = 60000000;  // about 5.6 km north

// A flight east along the equator, one fix a second at the given speed.
std::vector<TrackPoint> Flight(std::size_t n, double metresPerSecond,
                               const std::vector<std::size_t>& spikes = {}) {
  std::vector<TrackPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    points[i].time = 1000 + static_cast<GpsTime>(i);
    // Computed from i rather than summed, so the rounding to whole semicircles, about 9 mm each,
    // does not add up along the flight.
    points[i].longitude =
        static_cast<Semicircle>(std::lround(static_cast<double>(i) * metresPerSecond * kSemicirclesPerMetre));
    // A different altitude per point lets the comparisons notice a swapped or misplaced survivor.
    points[i].gpsAltitude = static_cast<std::int32_t>(i);
  }
  for (std::size_t s : spikes) points[s].latitude += kSpikeOffset;
  return points;
}

// points without the given indices.
std::vector<TrackPoint> Without(std::vector<TrackPoint> points, std::vector<std::size_t> indices) {
  // Erases from the highest index down, so the lower ones still name the right elements. The
  // indices must be distinct.
  std::sort(indices.rbegin(), indices.rend());
  for (std::size_t i : indices) points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
  return points;
}

// The B records of an IGC file: time HHMMSS, latitude DDMMmmmN, longitude DDDMMmmmE.
std::vector<TrackPoint> ReadIgcFixes(const std::string& path) {
  std::vector<TrackPoint> points;
  std::ifstream in(path);
  std::string line;
  const auto number = [&line](std::size_t at, std::size_t length) {
    return std::stoi(line.substr(at, length));
  };
  const auto toSemicircles = [](double degrees) {
    return static_cast<Semicircle>(std::lround(degrees * 2147483648.0 / 180.0));
  };
  while (std::getline(in, line)) {
    // The last altitude ends at index 34, so a shorter line lacks part of a field. The validity
    // letter at index 24 is not looked at, so invalid fixes are read too.
    if (line.size() < 35 || line[0] != 'B') continue;
    TrackPoint p;
    p.time = static_cast<GpsTime>(number(1, 2) * 3600 + number(3, 2) * 60 + number(5, 2));
    // MMmmm counts thousandths of a minute, 60000 to the degree: 30500 is 30.5 minutes, or 0.5083
    // degrees.
    double lat = number(7, 2) + number(9, 5) / 60000.0;
    double lon = number(15, 3) + number(18, 5) / 60000.0;
    if (line[14] == 'S') lat = -lat;
    if (line[23] == 'W') lon = -lon;
    p.latitude = toSemicircles(lat);
    p.longitude = toSemicircles(lon);
    // The file has metres, while gpsAltitude holds decimetres; pressureAltitude stays in metres.
    p.gpsAltitude = number(30, 5) * 10;
    p.pressureAltitude = number(25, 5);
    points.push_back(p);
  }
  return points;
}

std::vector<TrackPoint> SpikesTrack() {
  return ReadIgcFixes(std::string(LOGVANE_SHARED_DATA) + "/igc/flyxc_xctrack_track_spikes.igc");
}

}  // namespace

// The expected limit is three times a whole m/s bucket plus 1. Pairs are counted from the slowest
// bucket up until 95% of the number of points is reached: 90 pairs at 5.5 m/s fall short of 95, so
// bucket 20 decides and gives 61, while 96 slow pairs end in bucket 5 and give 16. Speeds above
// 100 m/s count as bucket 100, hence 301.
TEST(SpeedFilter, LimitFollowsTheSpeedsOfTheTrack) {
  const struct {
    const char* what;
    std::vector<double> speeds;  // of consecutive pairs
    std::int32_t limit;
  } cases[] = {
      {"all at 10.5 m/s", std::vector<double>(49, 10.5), 31},
      {"standing still", std::vector<double>(49, 0.0), 1},
      {"all above 100 m/s", std::vector<double>(49, 150.0), 301},
      // 100 points: the 95 of the target are used up within bucket 20.
      {"90 slow, 9 fast", [] {
         std::vector<double> s(90, 5.5);
         s.insert(s.end(), 9, 20.5);
         return s;
       }(), 61},
      {"96 slow, 3 fast", [] {
         std::vector<double> s(96, 5.5);
         s.insert(s.end(), 3, 20.5);
         return s;
       }(), 16},
  };
  for (const auto& c : cases) {
    std::vector<TrackPoint> points(c.speeds.size() + 1);
    double east = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) east += c.speeds[i - 1];
      points[i].time = static_cast<GpsTime>(i);
      points[i].longitude = static_cast<Semicircle>(std::lround(east * kSemicirclesPerMetre));
    }
    EXPECT_EQ(SpeedAnalysisLimit(points), c.limit) << c.what;
  }
}

// Ten points with a spike, or eleven with it in the middle, leave at most five good fixes on a
// side, too few for a plausible stretch, so nothing is kept. With 25 points the 19 after the spike
// suffice, and the five before it are kept as well, which makes 24. Fixes at 500 m/s exceed even
// the limit of 301.
TEST(SpeedFilter, RemovesImplausibleFixes) {
  const struct {
    const char* what;
    std::size_t n;
    double speed;
    std::vector<std::size_t> spikes;
    std::int32_t result;  // the others are kept in order when above 0
  } cases[] = {
      {"clean track keeps all", 50, 8.5, {}, 50},
      {"one spike", 50, 8.5, {20}, 49},
      {"spikes before the anchor", 50, 8.5, {0, 1}, 48},
      {"three spikes in a row", 50, 8.5, {20, 21, 22}, 47},
      {"spike at the end", 50, 8.5, {49}, 49},
      {"ten clean points", 10, 8.5, {}, 10},
      {"ten points with a spike: no plausible stretch", 10, 8.5, {5}, 0},
      {"eleven points, spike in the middle", 11, 8.5, {5}, 0},
      {"spike early in a longer track", 25, 8.5, {5}, 24},
      {"two points", 2, 8.5, {}, 2},
      {"everything at 500 m/s", 30, 500.0, {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<TrackPoint> points = Flight(c.n, c.speed, c.spikes);
    const std::vector<TrackPoint> expected = Without(points, c.spikes);
    const std::int32_t result = SpeedAnalysisFilter(points);
    ASSERT_EQ(result, c.result) << c.what;
    if (result == 0) continue;
    points.resize(static_cast<std::size_t>(result));
    EXPECT_EQ(points, expected) << c.what;
  }
}

// Keep marks already set on input must not save a spike: both displaced fixes still go. Afterwards
// the mark is clear in all 40 slots, also in the two behind the 38 survivors.
TEST(SpeedFilter, KeepMarkIsClearInEverySlotOfTheCountPassedIn) {
  std::vector<TrackPoint> points = Flight(40, 8.5, {10, 30});
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i].flags = kKeepMark | (i % 7 == 0 ? kSegmentStartFlag : 0);
  const std::vector<TrackPoint> before = points;
  ASSERT_EQ(SpeedAnalysisFilter(points), 38);
  for (const TrackPoint& p : points) EXPECT_EQ(p.flags & kKeepMark, 0u);
  // Segment starts travel with their points.
  const std::vector<TrackPoint> expected = Without(before, {10, 30});
  // Removing 10 and 30 shifts later flags: the segment start at 14 lands at 13, the one at 35 at
  // 33.
  for (std::size_t i = 0; i < 38; ++i)
    EXPECT_EQ(points[i].flags, expected[i].flags & kSegmentStartFlag) << i;

  std::vector<TrackPoint> clean = Flight(20, 8.5);
  for (TrackPoint& p : clean) p.flags = kKeepMark;
  ASSERT_EQ(SpeedAnalysisFilter(clean), 20);
  for (const TrackPoint& p : clean) EXPECT_EQ(p.flags, 0u);
}

TEST(SpeedFilter, RealTrackLosesItsSpikeAndKeepsTheRest) {
  const std::vector<TrackPoint> track = SpikesTrack();
  ASSERT_EQ(track.size(), 7163u);
  // After two invalid fixes that repeat the old position, the fix of
  // 21:20:10 lies 81 m from them one second later.
  const std::size_t spike = 6179;
  // Ties the index to the recording, so a changed data file fails here rather than in the
  // comparison.
  ASSERT_EQ(track[spike].time, static_cast<GpsTime>(21 * 3600 + 20 * 60 + 10));

  std::vector<TrackPoint> points = track;
  ASSERT_EQ(SpeedAnalysisFilter(points), 7162);
  points.resize(7162);
  EXPECT_EQ(points, Without(track, {spike}));

  // Fixes thrown 5.6 km off the line are removed too, nothing else.
  std::vector<TrackPoint> thrown = track;
  // Covers a fix near the start, two in a row and the last one. With the recorded spike six fixes
  // go, so 7157 of 7163 remain.
  const std::vector<std::size_t> added = {3, 1000, 1001, 4000, 7162};
  for (std::size_t i : added) thrown[i].latitude += kSpikeOffset;
  std::vector<std::size_t> removed = added;
  removed.push_back(spike);
  const std::vector<TrackPoint> expected = Without(thrown, removed);
  const std::int32_t result = SpeedAnalysisFilter(thrown);
  ASSERT_EQ(result, static_cast<std::int32_t>(expected.size()));
  thrown.resize(expected.size());
  EXPECT_EQ(thrown, expected);
}

// An unchanged count reports None, even at 10. After a removal, 10 fixes are still enough for
// PositionsRemoved, while 9 give TooFewPositions.
TEST(SpeedFilter, Reports) {
  const struct {
    std::int32_t before, after;
    SpeedFilterReport report;
  } cases[] = {
      {50, 50, SpeedFilterReport::None},
      {50, 49, SpeedFilterReport::PositionsRemoved},
      {50, 10, SpeedFilterReport::PositionsRemoved},
      {50, 9, SpeedFilterReport::TooFewPositions},
      {50, 0, SpeedFilterReport::TooFewPositions},
      {10, 10, SpeedFilterReport::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpeedFilterReportFor(c.before, c.after), c.report) << c.before << " " << c.after;
  EXPECT_STREQ(SpeedFilterReportText(SpeedFilterReport::PositionsRemoved),
               "Position(s) have been removed during track speed analysis");
  EXPECT_STREQ(SpeedFilterReportText(SpeedFilterReport::TooFewPositions),
               "Too few positions left after track speed analysis");
  // None has a null pointer instead of a text, so callers must test for it before printing.
  EXPECT_EQ(SpeedFilterReportText(SpeedFilterReport::None), nullptr);
}
