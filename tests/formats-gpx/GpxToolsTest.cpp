// Our GPX files held against independent programs: xmllint validates them
// against the GPX 1.1 schema, GPSBabel reads them back with the same
// points. Both tests fail when the program is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GpxTestSupport.h"
#include "formats/gpx/GpxWriter.h"
#include "tests/support/TestFolder.h"

namespace logvane::formats::gpx {
namespace {

using gpxtest::Degrees;
using gpxtest::Utc;

constexpr const char* kXmllint = "/usr/bin/xmllint";
constexpr const char* kGpsbabel = "/usr/bin/gpsbabel";

int RunCommand(const std::string& command) { return std::system(command.c_str()); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::vector<core::Waypoint> SomeWaypoints() {
  std::vector<core::Waypoint> waypoints(3);
  waypoints[0].latitude = Degrees(45.123456);
  waypoints[0].longitude = Degrees(6.654321);
  waypoints[0].altitude = 2104;
  waypoints[0].id = "TAKE&1";
  waypoints[0].comment = "Pr\xE9 <launch>";
  waypoints[0].time = Utc(2011, 8, 9, 10, 11, 12);
  waypoints[1].latitude = Degrees(-33.9);
  waypoints[1].longitude = Degrees(-70.5);
  waypoints[1].altitude = -12;
  waypoints[1].id = "LZ'\"";
  waypoints[1].time = Utc(2011, 8, 9, 10, 11, 13);
  waypoints[2].id = "ZERO";
  waypoints[2].time = Utc(2011, 8, 9, 10, 11, 14);
  return waypoints;
}

TEST(GpxXmllint, OurTrackAndWaypointFilesAreValidGpx11) {
  ASSERT_TRUE(std::filesystem::exists(kXmllint)) << "xmllint is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder dir;
  gpxtest::Ui ui;
  const core::CalendarTime now = gpxtest::Calendar(Utc(2021, 1, 2, 3, 4, 5));
  std::string track;
  ASSERT_EQ(WriteGpxTrack(ui.headless, gpxtest::Flight(50, Utc(2012, 1, 2), 46.0, 7.0), now, track), 0);
  std::string waypoints;
  ASSERT_EQ(WriteGpxWaypoints(ui.headless, SomeWaypoints(), now, waypoints), 0);
  GpxTrack airspace;
  airspace.name = "CTR <Gen\xE8ve> & co";
  airspace.elevationDecimals = 6;
  airspace.garminDisplayColor = "Transparent";
  airspace.points = {{46.1, 6.1, 1500.0, std::nullopt, 300.0}, {46.2, 6.2, 1500.0, std::nullopt, 300.0}};
  std::string airspaces;
  ASSERT_TRUE(BuildGpxTrackText(std::span<const GpxTrack>(&airspace, 1), now, airspaces));
  const std::string schema = std::string(LOGVANE_SHARED_DATA) + "/xsd/gpx.xsd";
  for (const auto& [name, text] : {std::pair{"track.gpx", track}, std::pair{"waypoints.gpx", waypoints},
                                   std::pair{"airspace.gpx", airspaces}}) {
    logvane::testing::WriteAll(dir.file(name), text);
    const std::string log = dir.file(std::string(name) + ".log");
    EXPECT_EQ(RunCommand(std::string(kXmllint) + " --noout --nonet --schema " + Quoted(schema) + " " +
                  Quoted(dir.file(name)) + " 2>" + Quoted(log)),
              0)
        << name << ": " << logvane::testing::ReadAll(log);
  }
}

// GPSBabel's unicsv output: one line per point with its fields by heading.
struct BabelPoint {
  double latitude = 0, longitude = 0, altitude = 0;
  std::string date, time, name;
};

std::vector<BabelPoint> ReadWithGpsbabel(const logvane::testing::TestFolder& dir, const std::string& file,
                                         const std::string& options) {
  const std::string out = dir.file("out.csv");
  const std::string err = dir.file("err.txt");
  const int status = RunCommand(std::string(kGpsbabel) + " -i gpx -f " + Quoted(file) + " " + options +
                         " -o unicsv,utc=0 -F " + Quoted(out) + " 2>" + Quoted(err));
  EXPECT_EQ(status, 0) << logvane::testing::ReadAll(err);
  std::vector<BabelPoint> points;
  std::istringstream lines(logvane::testing::ReadAll(out));
  std::string line;
  std::vector<std::string> headings;
  auto split = [](const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';  // a doubled quote inside a quoted field
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else if (c != '\r') {
        field += c;
      }
    }
    fields.push_back(field);
    return fields;
  };
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = split(line);
    if (headings.empty()) {
      headings = fields;
      continue;
    }
    BabelPoint point;
    for (std::size_t i = 0; i < fields.size() && i < headings.size(); ++i) {
      const std::string& h = headings[i];
      if (h == "Latitude") point.latitude = std::stod(fields[i]);
      if (h == "Longitude") point.longitude = std::stod(fields[i]);
      if (h == "Altitude") point.altitude = std::stod(fields[i]);
      if (h == "Date") point.date = fields[i];
      if (h == "Time") point.time = fields[i];
      if (h == "Name") point.name = fields[i];
    }
    points.push_back(point);
  }
  return points;
}

std::string BabelDateTime(core::GpsTime time) {
  const core::CalendarTime c = gpxtest::Calendar(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

TEST(GpxGpsbabel, ReadsOurTrackWithTheSamePoints) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel)) << "gpsbabel is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder dir;
  gpxtest::Ui ui;
  const std::vector<core::TrackPoint> points = gpxtest::Flight(400, Utc(2016, 2, 29, 23, 50), -22.9, -43.2);
  std::string text;
  ASSERT_EQ(WriteGpxTrack(ui.headless, points, gpxtest::Calendar(Utc(2021, 1, 1)), text), 0);
  logvane::testing::WriteAll(dir.file("track.gpx"), text);
  const std::vector<BabelPoint> read = ReadWithGpsbabel(dir, dir.file("track.gpx"), "-x transform,wpt=trk");
  ASSERT_EQ(read.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(read[i].latitude, SemicircleToDegrees(points[i].latitude), 1e-6) << i;
    EXPECT_NEAR(read[i].longitude, SemicircleToDegrees(points[i].longitude), 1e-6) << i;
    EXPECT_NEAR(read[i].altitude, points[i].gpsAltitude * 0.1, 0.05) << i;
    EXPECT_EQ(read[i].date + " " + read[i].time, BabelDateTime(points[i].time)) << i;
  }
}

TEST(GpxGpsbabel, ReadsOurWaypointsWithTheSameFields) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel)) << "gpsbabel is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder dir;
  gpxtest::Ui ui;
  const std::vector<core::Waypoint> waypoints = SomeWaypoints();
  std::string text;
  ASSERT_EQ(WriteGpxWaypoints(ui.headless, waypoints, gpxtest::Calendar(Utc(2021, 1, 1)), text), 0);
  logvane::testing::WriteAll(dir.file("waypoints.gpx"), text);
  const std::vector<BabelPoint> read = ReadWithGpsbabel(dir, dir.file("waypoints.gpx"), "");
  ASSERT_EQ(read.size(), waypoints.size());
  const char* names[] = {"TAKE&1", "LZ'\"", "ZERO"};
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    EXPECT_NEAR(read[i].latitude, SemicircleToDegrees(waypoints[i].latitude), 1e-6) << i;
    EXPECT_NEAR(read[i].longitude, SemicircleToDegrees(waypoints[i].longitude), 1e-6) << i;
    EXPECT_NEAR(read[i].altitude, waypoints[i].altitude, 0.05) << i;
    EXPECT_EQ(read[i].date + " " + read[i].time, BabelDateTime(waypoints[i].time)) << i;
    EXPECT_EQ(read[i].name, names[i]) << i;
  }
}

}  // namespace
}  // namespace logvane::formats::gpx
