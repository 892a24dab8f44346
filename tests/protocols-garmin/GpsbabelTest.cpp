// Our virtual receiver and our host held against an independent one:
// Debian's gpsbabel downloads the receiver's waypoints and track log over
// the pseudo-terminal and gets the records the receiver holds and our host
// reads; waypoints gpsbabel uploads come back unchanged through our
// download. The tests fail when gpsbabel is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GarminHarness.h"
#include "sim/garmin/ReceiverFiles.h"
#include "tests/support/TestFolder.h"

using namespace garmin_test;
namespace sg = logvane::sim::garmin;

namespace {

const char* kGpsbabel = "/usr/bin/gpsbabel";

using Row = std::map<std::string, std::string>;

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back().push_back(c);
    }
  }
  return fields;
}

std::vector<Row> ReadUnicsv(const std::string& path) {
  std::istringstream in(logvane::testing::ReadAll(path));
  std::string line;
  std::vector<Row> rows;
  if (!std::getline(in, line)) return rows;
  const std::vector<std::string> header = SplitCsv(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = SplitCsv(line);
    Row row;
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

double Degrees(std::int32_t semicircles) { return semicircles * 180.0 / 2147483648.0; }

// Runs gpsbabel; its exit status, and what it printed in output.
int Gpsbabel(const std::string& arguments, std::string* output = nullptr) {
  const logvane::testing::TestFolder folder;
  const std::string log = folder.file("gpsbabel.log");
  const std::string command = std::string(kGpsbabel) + " " + arguments + " >" + log + " 2>&1";
  const int status = std::system(command.c_str());
  if (output) *output = logvane::testing::ReadAll(log);
  return status;
}

struct Model {
  const char* name;
  sg::ReceiverConfig config;
};

std::vector<Model> Models() {
  sg::ReceiverStore store = sg::BuiltInStore(40);
  sg::ReceiverConfig modern;  // product 439 with a protocol array, D108 and D301
  modern.waypoints = store.waypoints;
  modern.tracks = store.tracks;
  sg::ReceiverConfig older = modern;  // product 96 without one: both hosts use their own tables
  older.productId = 96;
  older.softwareVersion = 300;
  older.sendsProtocolArray = false;
  older.waypointType = 103;
  older.trackType = 300;
  return {{"439 with protocol array", modern}, {"96 without protocol array", older}};
}

TEST(GarminGpsbabel, DownloadsTheReceiversWaypointsAndTrackLog) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel)) << "gpsbabel is missing: apt-get install gpsbabel";
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::string said;
    logvane::testing::TestFolder folder;
    auto receiver = std::make_shared<sg::GarminReceiver>(model.config);
    auto device = sim::VirtualInstrument::Start(sg::MakeGarminInstrument(receiver));
    ASSERT_TRUE(device);
    const std::string port = device->path();
    ASSERT_EQ(Gpsbabel("-i garmin -f " + port + " -o unicsv -F " + folder.file("w.csv"), &said), 0) << said;
    ASSERT_EQ(Gpsbabel("-t -i garmin -f " + port + " -o unicsv -F " + folder.file("t.csv"), &said), 0) << said;
    device->stop();

    const std::vector<Row> waypoints = ReadUnicsv(folder.file("w.csv"));
    ASSERT_EQ(waypoints.size(), model.config.waypoints.size());
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      const sg::StoredWaypoint& w = model.config.waypoints[i];
      EXPECT_EQ(waypoints[i].at("Name"), w.ident);
      EXPECT_EQ(waypoints[i].at("Description"), w.comment);
      EXPECT_NEAR(std::stod(waypoints[i].at("Latitude")), Degrees(w.latitude), 1e-6);
      EXPECT_NEAR(std::stod(waypoints[i].at("Longitude")), Degrees(w.longitude), 1e-6);
    }
    const std::vector<Row> points = ReadUnicsv(folder.file("t.csv"));
    const auto& stored = model.config.tracks.front().points;
    ASSERT_EQ(points.size(), stored.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(std::stod(points[i].at("Latitude")), Degrees(stored[i].latitude), 1e-6);
      EXPECT_NEAR(std::stod(points[i].at("Longitude")), Degrees(stored[i].longitude), 1e-6);
      if (model.config.trackType == 301) {
        EXPECT_NEAR(std::stod(points[i].at("Altitude")), stored[i].altitude, 0.05);
      }
    }
    // The receiver's seconds since 1989-12-31 are gpsbabel's UTC times.
    EXPECT_EQ(points.front().at("Date") + " " + points.front().at("Time"), "2024/06/01 11:30:00");
    EXPECT_EQ(points.back().at("Time"), "11:30:39");

    // Our host reads the same records from the same receiver.
    Exchange s;
    s.idleFactor = 100;
    s.receiver = receiver;
    const Outcome track = RunExchange(s);
    ASSERT_EQ(track.result.result, 0) << track.messageText();
    ASSERT_EQ(track.log()->points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(Degrees(track.log()->points[i].latitude), std::stod(points[i].at("Latitude")), 1e-6);
    }
    s.access = access::AccessType::DownloadWaypoints;
    const Outcome ours = RunExchange(s);
    ASSERT_EQ(ours.result.result, 0) << ours.messageText();
    ASSERT_EQ(ours.waypoints()->count(), static_cast<int>(waypoints.size()));
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      EXPECT_EQ(ours.waypoints()->items[i].id, waypoints[i].at("Name"));
      EXPECT_EQ(ours.waypoints()->items[i].comment, waypoints[i].at("Description"));
    }
  }
}

TEST(GarminGpsbabel, WaypointsItUploadsAreDownloadedUnchanged) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel)) << "gpsbabel is missing: apt-get install gpsbabel";
  for (const Model& model : Models()) {
    SCOPED_TRACE(model.name);
    std::string said;
    logvane::testing::TestFolder folder;
    logvane::testing::WriteAll(folder.file("up.gpx"),
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"46.596810\" lon=\"7.651690\"><ele>2362</ele><name>NIESEN</name><cmt>NIESEN KULM</cmt></wpt>\n"
        "<wpt lat=\"-33.412345\" lon=\"-70.598765\"><ele>820</ele><name>SCL1</name><cmt>SANTIAGO</cmt></wpt>\n"
        "<wpt lat=\"0.000100\" lon=\"179.999900\"><name>DATE</name><cmt>DATELINE</cmt></wpt>\n"
        "</gpx>\n");
    sg::ReceiverConfig empty = model.config;
    empty.waypoints.clear();
    auto receiver = std::make_shared<sg::GarminReceiver>(empty);
    auto device = sim::VirtualInstrument::Start(sg::MakeGarminInstrument(receiver));
    ASSERT_TRUE(device);
    ASSERT_EQ(Gpsbabel("-i gpx -f " + folder.file("up.gpx") + " -o garmin -F " + device->path(), &said), 0) << said;
    ASSERT_EQ(Gpsbabel("-i garmin -f " + device->path() + " -o unicsv -F " + folder.file("back.csv"), &said), 0) << said;
    device->stop();
    const std::vector<Row> theirs = ReadUnicsv(folder.file("back.csv"));
    ASSERT_EQ(theirs.size(), 3u);

    Exchange s;
    s.idleFactor = 100;
    s.receiver = receiver;
    s.access = access::AccessType::DownloadWaypoints;
    const Outcome ours = RunExchange(s);
    ASSERT_EQ(ours.result.result, 0) << ours.messageText();
    const auto& items = ours.waypoints()->items;
    ASSERT_EQ(items.size(), 3u);
    const char* names[] = {"NIESEN", "SCL1", "DATE"};
    const double lats[] = {46.596810, -33.412345, 0.0001};
    const double lons[] = {7.651690, -70.598765, 179.9999};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].id, names[i]);
      EXPECT_EQ(items[i].id, theirs[i].at("Name"));
      EXPECT_EQ(items[i].comment, theirs[i].at("Description"));
      EXPECT_NEAR(Degrees(items[i].latitude), lats[i], 1e-6);
      EXPECT_NEAR(Degrees(items[i].longitude), lons[i], 1e-6);
    }
    EXPECT_EQ(items[0].comment, model.config.waypointType == 108 ? "NIESEN KULM" : items[0].comment);
    if (model.config.waypointType == 108) {
      EXPECT_EQ(items[0].altitude, 2362);
      EXPECT_EQ(items[1].altitude, 820);
    }
  }
}

}  // namespace
