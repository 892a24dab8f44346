// Waypoint and track point records: what the receiver sends (laid out on
// its side) decodes to the right Waypoint and TrackPoint for every type,
// what the program encodes reads back on the receiver's side, and the
// edge values (unknown altitude and time, short records, wrong attributes).

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "protocols/garmin/TrackRecords.h"
#include "protocols/garmin/WaypointRecords.h"
#include "sim/garmin/ReceiverRecords.h"

namespace g = logvane::protocols::garmin;
namespace sg = logvane::sim::garmin;
using logvane::core::TrackPoint;
using logvane::core::Waypoint;

namespace {

constexpr int kWaypointTypes[] = {100, 101, 102, 103, 104, 107, 108, 109, 110, 150, 151, 152, 154, 155};

g::Packet PacketOf(std::uint8_t id, const std::vector<std::uint8_t>& record) {
  g::Packet p;
  p.set(id, record);
  return p;
}

bool HasAltitude(int type) { return type >= 108; }
bool HasSymbol(int type) { return type != 100 && type != 150 && type != 151 && type != 152; }

TEST(GarminRecords, ReceiverWaypointsDecodeForEveryType) {
  sg::StoredWaypoint w;
  w.ident = "Abc12";
  w.comment = "Take off west-side";
  w.latitude = -123456789;
  w.longitude = 987654321;
  w.altitude = 1234.5f;
  w.symbol = 178;
  w.time = 1000000;
  for (int type : kWaypointTypes) {
    const auto packet = PacketOf(g::kPidWaypoint, sg::WaypointRecord(w, type));
    Waypoint got;
    ASSERT_EQ(g::DecodeWaypoint(packet, static_cast<std::uint16_t>(type), 777, got), 0) << type;
    EXPECT_EQ(got.id, "ABC12") << type;
    EXPECT_EQ(got.comment, "TAKE OFF WEST-SIDE") << type;
    EXPECT_EQ(got.latitude, w.latitude) << type;
    EXPECT_EQ(got.longitude, w.longitude) << type;
    EXPECT_EQ(got.altitude, HasAltitude(type) ? 1235 : (type >= 150 ? 1235 : 0)) << type;
    EXPECT_EQ(got.symbol, HasSymbol(type) ? (type == 101 || type == 103 || type == 107 ? 178u : 178u) : 18u) << type;
    EXPECT_EQ(got.time, type == 110 ? 1000000u : 777u) << type;
  }
}

TEST(GarminRecords, EncodedWaypointsReadBackOnTheReceiverForEveryType) {
  Waypoint w;
  w.id = "ab-c_9";
  w.comment = "Lake, shore (east)";
  w.latitude = 555555555;
  w.longitude = -444444444;
  w.altitude = 812;
  w.symbol = 8;
  w.time = 12345678;
  for (int type : kWaypointTypes) {
    g::Packet p;
    g::EncodeWaypoint(w, static_cast<std::uint16_t>(type), p);
    ASSERT_EQ(p.id, g::kPidWaypoint);
    const auto back = sg::ReadWaypointRecord(p.bytes(), type);
    ASSERT_TRUE(back) << type;
    EXPECT_EQ(back->ident, "AB-C 9") << type;
    EXPECT_EQ(back->comment, type >= 108 && type <= 110 ? "LAKE  SHORE  EAST " : "LAKE- SHORE -EAST-") << type;
    EXPECT_EQ(back->latitude, w.latitude) << type;
    EXPECT_EQ(back->longitude, w.longitude) << type;
    if (HasAltitude(type)) { EXPECT_EQ(back->altitude, 812.0f) << type; }
    if (HasSymbol(type)) { EXPECT_EQ(back->symbol, 8) << type; }
    if (type == 110) { EXPECT_EQ(back->time, 12345678u); }
    // And the program reads its own record back.
    Waypoint again;
    ASSERT_EQ(g::DecodeWaypoint(p, static_cast<std::uint16_t>(type), 1, again), 0) << type;
    EXPECT_EQ(again.id, "AB-C 9") << type;
  }
}

TEST(GarminRecords, WaypointEdgeCases) {
  sg::StoredWaypoint w;
  w.ident = "X";
  // Too short, wrong packet id, wrong D109/D110 type or attribute bytes.
  for (int type : kWaypointTypes) {
    auto record = sg::WaypointRecord(w, type);
    const std::size_t least = type >= 108 && type <= 110 ? (type == 108 ? 48 : type == 109 ? 52 : 62) : record.size();
    record.resize(least - 1);
    Waypoint got;
    EXPECT_EQ(g::DecodeWaypoint(PacketOf(35, record), static_cast<std::uint16_t>(type), 0, got), -1) << type;
    EXPECT_EQ(g::DecodeWaypoint(PacketOf(34, sg::WaypointRecord(w, type)), static_cast<std::uint16_t>(type), 0, got), -1);
  }
  for (int type : {109, 110}) {
    auto record = sg::WaypointRecord(w, type);
    record[3] = 0x60;
    Waypoint got;
    EXPECT_EQ(g::DecodeWaypoint(PacketOf(35, record), static_cast<std::uint16_t>(type), 0, got), -2);
    record = sg::WaypointRecord(w, type);
    record[0] = 0;
    EXPECT_EQ(g::DecodeWaypoint(PacketOf(35, record), static_cast<std::uint16_t>(type), 0, got), -2);
  }
  // Float altitudes: rounding and the unknown value.
  const std::pair<float, std::int32_t> altitudes[] = {
      {0.5f, 1}, {-0.5f, -1}, {-2.4f, -2}, {20000.0f, 20000}, {20000.5f, 0}, {-20001.0f, 0}, {1.0e25f, 0}};
  for (const auto& [value, metres] : altitudes) {
    w.altitude = value;
    Waypoint got;
    ASSERT_EQ(g::DecodeWaypoint(PacketOf(35, sg::WaypointRecord(w, 108)), 108, 0, got), 0);
    EXPECT_EQ(got.altitude, metres) << value;
  }
}

TEST(GarminRecords, TrackPointsOfEveryType) {
  sg::StoredTrackPoint p;
  p.latitude = 1 << 29;
  p.longitude = -(1 << 28);
  p.time = 900000000;
  p.altitude = 1523.46f;
  p.depth = 2.5f;
  p.newSegment = true;
  struct Case {
    int type;
    std::int32_t altitude;
    float depth;
    bool segment;
  };
  const Case cases[] = {{300, 0, 0.0f, true}, {301, 15235, 2.5f, true}, {302, 15235, 2.5f, true},
                        {303, 15235, 0.0f, false}, {304, 15235, 0.0f, false}};
  for (const Case& c : cases) {
    TrackPoint got;
    const auto record = sg::TrackPointRecord(p, c.type);
    ASSERT_EQ(g::DecodeTrackPoint(PacketOf(34, record), static_cast<std::uint16_t>(c.type), got), 0);
    EXPECT_EQ(got.latitude, p.latitude);
    EXPECT_EQ(got.longitude, p.longitude);
    EXPECT_EQ(got.time, p.time);
    EXPECT_EQ(got.gpsAltitude, c.altitude) << c.type;
    EXPECT_EQ(got.depth, c.depth) << c.type;
    EXPECT_EQ(got.startsSegment(), c.segment) << c.type;
    EXPECT_EQ(got.pressureAltitude, 0);
    auto shorter = record;
    shorter.pop_back();
    EXPECT_EQ(g::DecodeTrackPoint(PacketOf(34, shorter), static_cast<std::uint16_t>(c.type), got),
              c.type == 300 ? -1 : -2);
  }
  // Unknown altitude and times; altitudes no decimetre count holds.
  const float noAltitudes[] = {1.0e25f, 8.6e9f, -5.0e9f, std::numeric_limits<float>::quiet_NaN()};
  for (float altitude : noAltitudes) {
    for (std::uint32_t t : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
      p.altitude = altitude;
      p.time = t;
      TrackPoint got;
      ASSERT_EQ(g::DecodeTrackPoint(PacketOf(34, sg::TrackPointRecord(p, 301)), 301, got), 0);
      EXPECT_EQ(got.gpsAltitude, 0) << altitude;
      EXPECT_EQ(got.time, 0u);
    }
  }
}

TEST(GarminRecords, TrackUploadRecords) {
  for (std::uint16_t protocol : {300, 301, 302}) {
    g::Packet p;
    g::EncodeTrackPosition(11, -22, protocol, p);
    EXPECT_EQ(p.size, protocol == 300 ? 13u : protocol == 301 ? 21u : 25u);
    EXPECT_EQ(g::GetI32(p.bytes(), 0), 11);
    EXPECT_EQ(g::GetI32(p.bytes(), 4), -22);
    for (std::size_t i = 8; i < p.size; ++i) EXPECT_EQ(p.data[i], 0) << i;
  }
  g::Packet h;
  g::EncodeTrackHeader("PLANFA", h);
  EXPECT_EQ(h.id, g::kPidTrackHeader);
  EXPECT_EQ(h.size, 9u);
  EXPECT_EQ(h.data[0], 1);
  EXPECT_EQ(sg::ReadTrackHeaderName(h.bytes(), 310), "PLANFA");
  g::EncodeTrackHeader(std::string(60, 'N'), h);
  EXPECT_EQ(h.size, 53u);
}

}  // namespace
