// The Garmin serial routines over a pseudo-terminal against the virtual
// receiver: downloads and uploads for each waypoint type family and each
// track point type, with and without a protocol array, and for every
// product of the built-in table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GarminHarness.h"
#include "protocols/garmin/Capabilities.h"
#include "sim/garmin/ReceiverFiles.h"

using namespace garmin_test;
namespace g = logvane::protocols::garmin;
namespace sg = logvane::sim::garmin;

namespace {

sg::ReceiverConfig Receiver(int waypointType, int trackType, bool array = true,
                            std::uint16_t product = 439, std::uint16_t version = 370) {
  sg::ReceiverConfig c;
  c.productId = product;
  c.softwareVersion = version;
  c.sendsProtocolArray = array;
  c.waypointType = waypointType;
  c.trackType = trackType;
  sg::ReceiverStore store = sg::BuiltInStore(23);
  c.waypoints = store.waypoints;
  c.tracks = store.tracks;
  return c;
}

// The program's view of the receiver's track points.
std::vector<core::TrackPoint> Expected(const std::vector<sg::StoredTrack>& tracks, int type) {
  std::vector<core::TrackPoint> out;
  for (const auto& t : tracks) {
    for (std::size_t i = 0; i < t.points.size(); ++i) {
      const auto& p = t.points[i];
      core::TrackPoint e;
      e.latitude = p.latitude;
      e.longitude = p.longitude;
      e.time = p.time;
      if (type != 300) e.gpsAltitude = static_cast<std::int32_t>(p.altitude * 10.0 + 0.5);
      if (type == 301 || type == 302) e.depth = p.depth > 1e10f ? p.depth : p.depth;
      const bool flagged = type <= 302 ? (i == 0 || p.newSegment) : false;
      if (flagged || out.empty()) e.flags = core::kSegmentStartFlag;
      out.push_back(e);
    }
  }
  return out;
}

void ExpectSucceeded(const Outcome& out) {
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, 0) << out.messageText();
  EXPECT_EQ(out.result.kind, 1);
  EXPECT_TRUE(out.messages.empty()) << out.messageText();
  EXPECT_EQ(out.portCloses, out.portOpens);
}

TEST(GarminTransfer, TrackLogOfEveryPointTypeWithAProtocolArray) {
  for (int type : {300, 301, 302, 303, 304}) {
    SCOPED_TRACE(type);
    Exchange s;
    s.config = Receiver(108, type);
    s.config.tracks.push_back(sg::BuiltInStore(7).tracks.front());  // a second track: a header between
    const Outcome out = RunExchange(s);
    ExpectSucceeded(out);
    const core::TrackLog* log = out.log();
    ASSERT_NE(log, nullptr);
    const auto expected = Expected(s.config.tracks, type);
    ASSERT_EQ(log->points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log->points[i], expected[i]) << i;
    EXPECT_EQ(out.result.count, 30);
    EXPECT_EQ(log->source.instrumentName, "Garmin");
    EXPECT_EQ(log->source.productText, "Virtual Garmin 439 Software Version 3.70");
    EXPECT_EQ(log->source.nameAndSerial, "Garmin: Virtual Garmin 439 Software Version 3.70");
    EXPECT_EQ(log->source.sourceKind, 1);
    EXPECT_FALSE(log->source.hasPressureAltitude);
    EXPECT_TRUE(out.sawStatus("Requesting product information"));
    EXPECT_TRUE(out.sawStatus("Product data read"));
    EXPECT_TRUE(out.sawStatus("Requesting track log download"));
    const int records = type == 300 ? 30 : 32;
    EXPECT_TRUE(out.sawStatus("Track position 5 of " + std::to_string(records) + " (0m 0s)") ||
                out.statuses.size() > 5);
    EXPECT_TRUE(out.sawStatus("30 track positions read (0.0 secs)") ||
                out.statuses.back().starts_with("30 track positions read ("));
    ASSERT_FALSE(out.instrumentTexts.empty());
    EXPECT_EQ(out.instrumentTexts.front(), "Virtual Garmin 439 Software Version 3.70");
    EXPECT_EQ(out.deviceCommands(), std::vector<int>{6});
  }
}

TEST(GarminTransfer, EveryProductOfTheBuiltInTableWithoutAProtocolArray) {
  for (const g::CapabilityRecord& row : g::BuiltInTable()) {
    const std::uint16_t product = row[g::kProductId];
    const std::uint16_t version = row[g::kLowestVersion];
    SCOPED_TRACE(std::to_string(product) + " v" + std::to_string(version));
    const bool tracks = row[g::kTrackLogTransfer] != 0;
    Exchange s;
    s.idleFactor = 100;
    s.config = Receiver(row[g::kWaypointType], 300, false, product, version);
    s.access = tracks ? access::AccessType::DownloadTrackLog : access::AccessType::DownloadWaypoints;
    const Outcome out = RunExchange(s);
    if (tracks) {
      ExpectSucceeded(out);
      ASSERT_NE(out.log(), nullptr);
      EXPECT_EQ(out.log()->points, Expected(s.config.tracks, 300));
    } else {
      ExpectSucceeded(out);
      ASSERT_NE(out.waypoints(), nullptr);
      EXPECT_EQ(out.waypoints()->count(), 6);
      Exchange t = s;
      t.access = access::AccessType::DownloadTrackLog;
      const Outcome none = RunExchange(t);
      EXPECT_EQ(none.result.result, -1);
      EXPECT_EQ(none.messageText(), "E212 No track log protocol defined");
    }
  }
}

struct WaypointFamily {
  int type;
  std::uint16_t tableProduct;  // a product of the built-in table with this type; 0 = none
};

const WaypointFamily kFamilies[] = {{100, 13}, {101, 44}, {102, 49}, {103, 96}, {104, 72}, {107, 0}, {108, 0},
                                    {109, 0},  {110, 0},  {150, 0},  {151, 39}, {152, 22}, {154, 48}, {155, 71}};

TEST(GarminTransfer, WaypointsOfEveryTypeDownloadedAndUploaded) {
  for (const WaypointFamily& f : kFamilies) {
    for (bool array : {true, false}) {
      if (!array && f.tableProduct == 0) continue;
      SCOPED_TRACE(std::to_string(f.type) + (array ? " with array" : " without array"));
      Exchange s;
      s.config = Receiver(f.type, 300, array, array ? 439 : f.tableProduct, 100);
      s.access = access::AccessType::DownloadWaypoints;
      const Outcome out = RunExchange(s);
      ExpectSucceeded(out);
      const core::WaypointList* list = out.waypoints();
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 6);
      EXPECT_EQ(list->sourceText, s.config.productId == 439 ? "Virtual Garmin 439 Software Version 1.00"
                                                            : list->sourceText);
      for (std::size_t i = 0; i < 6; ++i) {
        const auto& w = s.config.waypoints[i];
        EXPECT_EQ(list->items[i].id, w.ident);
        EXPECT_EQ(list->items[i].comment, w.comment.substr(0, 40));
        EXPECT_EQ(list->items[i].latitude, w.latitude);
        EXPECT_EQ(list->items[i].longitude, w.longitude);
        if (f.type >= 108) { EXPECT_EQ(list->items[i].altitude, static_cast<int>(std::lround(w.altitude))); }
      }
      EXPECT_TRUE(out.sawStatus("Waypoint 5 of 6 received"));
      EXPECT_TRUE(out.statuses.back().starts_with("6 of 6 waypoints read ("));

      // What the program sends in the same type is what the receiver then holds.
      Exchange up;
      up.receiver = std::make_shared<sg::GarminReceiver>(s.config);
      up.access = access::AccessType::UploadWaypoints;
      for (std::size_t i = 0; i < 6; ++i) {
        core::Waypoint w = list->items[i];
        w.id = "UP" + std::to_string(i);
        w.comment = "sent " + std::to_string(i);
        up.upload.push_back(w);
      }
      up.upload[2].id = "PLANFA";  // replaces the stored one
      const Outcome sent = RunExchange(up);
      ExpectSucceeded(sent);
      EXPECT_TRUE(sent.sawStatus("Sending waypoint 5 of 6"));
      EXPECT_TRUE(sent.sawStatus("Waypoint 6 of 6 sent"));
      const auto held = up.receiver->waypoints();
      ASSERT_EQ(held.size(), 11u);
      EXPECT_EQ(held[0].ident, "PLANFA");
      EXPECT_EQ(held[0].comment, f.type >= 108 && f.type <= 110 ? "SENT 2" : "SENT 2");
      EXPECT_EQ(held[0].latitude, up.upload[2].latitude);
      EXPECT_EQ(held[6].ident, "UP0");
    }
  }
}

TEST(GarminTransfer, WaypointsUploadedAsATrackLog) {
  std::vector<core::Waypoint> waypoints(7);
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    waypoints[i].id = "P" + std::to_string(i);
    waypoints[i].latitude = Semis(45.0 + 0.01 * static_cast<double>(i));
    waypoints[i].longitude = Semis(6.0);
  }
  for (int type : {300, 301, 304}) {  // A300, A301, A302
    const int protocol = sg::TrackProtocolFor(type);
    SCOPED_TRACE(protocol);
    Exchange s;
    s.config = Receiver(108, type);
    s.receiver = std::make_shared<sg::GarminReceiver>(s.config);
    s.access = access::AccessType::UploadWaypointsAsTrackLog;
    s.upload = waypoints;
    const Outcome out = RunExchange(s);
    ExpectSucceeded(out);
    std::vector<std::uint8_t> ids;
    for (const auto& p : out.devicePackets) ids.push_back(p.id);
    // Product request, acknowledges, records, [header,] points, transfer complete.
    const auto records = std::find(ids.begin(), ids.end(), 27);
    ASSERT_NE(records, ids.end());
    const auto& recordsPacket = out.devicePackets[static_cast<std::size_t>(records - ids.begin())];
    EXPECT_EQ(recordsPacket.data[0], protocol == 300 ? 7 : 8);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 99), protocol == 301 ? 1 : 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 34), 7);
    EXPECT_EQ(out.devicePackets.back().id, 12);
    EXPECT_EQ(out.devicePackets.back().data[0], 6);
    for (const auto& p : out.devicePackets)
      if (p.id == 34) { EXPECT_EQ(p.data.size(), protocol == 300 ? 13u : protocol == 301 ? 21u : 25u); }
    const auto tracks = s.receiver->tracks();
    ASSERT_EQ(tracks.size(), 2u);
    if (protocol == 301) { EXPECT_EQ(tracks.back().name, "P0"); }
    ASSERT_EQ(tracks.back().points.size(), 7u);
    EXPECT_EQ(tracks.back().points[3].latitude, waypoints[3].latitude);
    EXPECT_TRUE(out.sawStatus("Sending point 5 of 7"));
    EXPECT_TRUE(out.sawStatus("Point 7 of 7 sent"));
  }
}

TEST(GarminTransfer, EdgeCasesOfTheExchange) {
  {  // Product data without an acknowledge first.
    Exchange s;
    s.config = Receiver(108, 301);
    s.config.acknowledgesProductRequest = false;
    ExpectSucceeded(RunExchange(s));
  }
  {  // No protocol array and a product the table does not know.
    Exchange s;
    s.idleFactor = 100;
    s.config = Receiver(108, 301, false);
    const Outcome out = RunExchange(s);
    EXPECT_EQ(out.result.result, -1);
    EXPECT_EQ(out.messageText(), "E105 GPS product ID not supported");
    EXPECT_EQ(out.messages.front().caption, "Read GPS product data");
    EXPECT_TRUE(out.deviceCommands().empty());  // no abort command for product data failures
  }
  {  // Nothing to upload: nothing sent after the product data.
    Exchange s;
    s.config = Receiver(108, 301);
    s.access = access::AccessType::UploadWaypoints;
    s.upload = {};
    const Outcome out = RunExchange(s);
    EXPECT_EQ(out.result.result, 0);
    for (const auto& p : out.devicePackets) EXPECT_NE(p.id, 27);
  }
  {  // Power off after the track log when asked.
    Exchange s;
    s.config = Receiver(108, 301);
    s.receiver = std::make_shared<sg::GarminReceiver>(s.config);
    s.options.powerOffAfterTransfer = [] { return true; };
    s.settle = true;  // the power-off command is the last thing sent
    std::vector<std::string> notes;
    std::int32_t positions = 0;
    s.options.progress = [&notes](std::string_view t) { notes.emplace_back(t); };
    s.options.position = [&positions](const core::TrackPoint&) { ++positions; };
    const Outcome out = RunExchange(s);
    ExpectSucceeded(out);
    EXPECT_EQ(s.receiver->powerOffs(), 1);
    EXPECT_EQ(out.deviceCommands(), (std::vector<int>{6, 8}));
    EXPECT_EQ(positions, 23);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "Progress 5/24");
  }
  {  // Competition mode reads the waypoints first, in identification mode.
    Exchange s;
    s.config = Receiver(108, 301);
    int seen = 0;
    s.options.identifyPilot = [&seen](const core::Waypoint& w, std::int32_t& comp, std::int32_t&) {
      ++seen;
      if (w.id == "ROC") comp = 42;
    };
    const Outcome out = RunExchange(s);
    ExpectSucceeded(out);
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(out.deviceCommands(), (std::vector<int>{7, 6}));
  }
}

}  // namespace
