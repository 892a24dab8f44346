#include "analysis/FlightStatistics.h"

#include <gtest/gtest.h>

#include "core/GpsTime.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace logvane::analysis {
namespace {

// n points one a second, northwards d metres a second, climbing dz dm a second.
std::vector<core::TrackPoint> Climb(int n, int metresPerSecond, int decimetresPerSecond, int startAltitude = 0) {
  std::vector<core::TrackPoint> points = test::Synthetic("0," + std::to_string(metresPerSecond * (n - 1)) + "," +
                                                         std::to_string(n - 1) + "\n");
  for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)].gpsAltitude = startAltitude + decimetresPerSecond * i;
  return points;
}

TEST(FlightStatistics, TimesHeightsSpeedsAndClimb) {
  FlightStatistics r;
  r.points = Climb(200, 10, 20, 5000);  // 36 km/h, 2 m/s
  ComputeFlightStatistics(r);
  EXPECT_EQ(r.duration, 199u);
  EXPECT_EQ(r.endTime - r.startTime, 199u);
  EXPECT_EQ(r.minHeight, 500);
  EXPECT_EQ(r.maxHeight, (5000 + 20 * 199 + 5) / 10);
  EXPECT_NEAR(r.totalDistance, 1990.0, 2.0);
  EXPECT_NEAR(r.topSpeed, 36.0, 0.1);
  EXPECT_NEAR(r.maxMeanSpeed, 36.0, 0.1);
  EXPECT_NEAR(r.maxClimbRate, 2.0, 0.01);
  EXPECT_EQ(r.minClimbRate, 0.0);  // a flight that only climbs sinks at 0 m/s
  EXPECT_NEAR(r.averageSpeed, r.totalDistance / 199 * 3.6, 1e-9);
}

TEST(FlightStatistics, WindowsNeedTimeAfterTheFirstPosition) {
  FlightStatistics r;
  r.points = Climb(11, 10, -10);  // the 11th point is 10 s after the first
  ComputeFlightStatistics(r);
  EXPECT_EQ(r.topSpeed, 0.0);
  r.points = Climb(13, 10, -10);
  ComputeFlightStatistics(r);
  EXPECT_GT(r.topSpeed, 0.0);
  EXPECT_EQ(r.maxMeanSpeed, 0.0);
  EXPECT_EQ(r.minClimbRate, 0.0);
  r.points = Climb(70, 10, -10);
  ComputeFlightStatistics(r);
  EXPECT_NEAR(r.minClimbRate, -1.0, 0.01);
  EXPECT_EQ(r.maxClimbRate, 0.0);
}

TEST(FlightStatistics, HeightsRoundTowardZero) {
  const struct {
    int decimetres;
    int metres;
  } cases[] = {{-7, 0}, {-15, -1}, {-16, -1}, {14, 1}, {15, 2}, {-4, 0}};
  for (const auto& c : cases) {
    FlightStatistics r;
    r.points = Climb(5, 1, 0, c.decimetres);
    ComputeFlightStatistics(r);
    EXPECT_EQ(r.minHeight, c.metres) << c.decimetres;
    EXPECT_EQ(r.maxHeight, c.metres) << c.decimetres;
  }
}

TEST(FlightStatistics, OnePositionHasNoSpeed) {
  FlightStatistics r;
  r.points = Climb(1, 0, 0);
  ComputeFlightStatistics(r);
  EXPECT_EQ(r.duration, 0u);
  EXPECT_EQ(r.averageSpeed, 0.0);
}

TEST(FlightStatistics, TextLinesOfADayLongerThan99Hours) {
  FlightStatistics r;
  r.points = Climb(10, 10, 0);
  r.points.back().time = r.points.front().time + 100 * 3600 + 61;
  ComputeFlightStatistics(r);
  StatisticsText t = InitialStatisticsText();
  FillSummaryLines(r, t);
  EXPECT_EQ(t[1], "Date                 2009-07-01\r\n");
  EXPECT_EQ(t[2], "Start/finish         12:00:00 - 16:01:01\r\n");
  EXPECT_EQ(t[3], "Duration             100 : 01 : 01\r\n");
  EXPECT_EQ(SummaryFieldsOf(r).duration, "100 : 01 : 01");
  EXPECT_EQ(SummaryFieldsOf(r).date, "2009-07-01");
}

TEST(FlightStatistics, NineteenLinesWithTheDistanceTables) {
  FlightStatistics r;
  r.points = test::Synthetic("3000,0,30\n3000,4000,40\n0,0,50\n");
  ComputeFlightStatistics(r);
  StatisticsText t = InitialStatisticsText();
  EXPECT_EQ(t[9], " A\r\n");
  EXPECT_EQ(t[18], "Sum\r\n");
  ASSERT_EQ(OptimiseDistances(r, 800, nullptr, nullptr), 0);
  EXPECT_TRUE(r.done);
  FillSummaryLines(r, t);
  FillDistanceLines(r, t);
  EXPECT_EQ(t[0], "Flight statistics\r\n\r\n");
  EXPECT_EQ(t[8], "Pos.      Time      Latitude         Longitude         Distance\r\n");
  EXPECT_EQ(t[9].substr(0, 4), " A  ");
  char a[80];
  const std::int32_t first = r.distances.free2.indexes[0];
  const std::vector<DistanceRow> rows = TwoPointRows(r);
  std::snprintf(a, sizeof a, " A  %4d  %s  %s  %s\r\n", first + 1, rows[0].time.c_str(), rows[0].latitude.c_str(),
                rows[0].longitude.c_str());
  EXPECT_EQ(t[9], a);
  EXPECT_EQ(rows[0].latitude.substr(0, 5), "N 60 ");
  EXPECT_EQ(rows[0].longitude.substr(0, 6), "E 010 ");
  EXPECT_EQ(t[10].substr(t[10].size() - 4 - rows[1].distance.size()), "  " + rows[1].distance + "\r\n");
  EXPECT_EQ(t[18].substr(0, 55), std::string(50, ' ') + "Sum  ");
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.2f\r\n", r.distances.free5.sum * 0.001);
  EXPECT_EQ(t[18].substr(55), sum);
  EXPECT_NEAR(r.distances.free5.sum, 12000.0, 20.0);
  for (const std::string& line : t) {
    EXPECT_LT(line.size(), 80u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  }
  EXPECT_EQ(JoinStatisticsText(t).size(), [&] {
    std::size_t n = 0;
    for (const auto& line : t) n += line.size();
    return n;
  }());
}

TEST(FlightStatistics, SourceFieldsFollowTheLogClass) {
  for (int logClass = 0; logClass <= 11; ++logClass) {
    FlightStatistics r;
    core::TrackLogSource source;
    source.logClass = logClass;
    source.timesAreUtc = true;
    SetSourceFields(r, source, 1234);
    const bool downloaded = (logClass >= 1 && logClass <= 6) || logClass == 8 || logClass == 10 || logClass == 11;
    EXPECT_EQ(r.downloaded, downloaded ? 1234u : kNoDownloadTime) << logClass;
    EXPECT_EQ(r.fromInstrument, (logClass >= 1 && logClass <= 8) || logClass >= 10) << logClass;
    EXPECT_TRUE(r.timesAreUtc);
  }
}

}  // namespace
}  // namespace logvane::analysis
