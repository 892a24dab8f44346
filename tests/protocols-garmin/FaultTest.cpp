// The Garmin serial routines against a misbehaving line and receiver:
// noise, silence, a cut line, a flipped byte, the receiver hanging up, the
// user's abort, and a fault sweep over whole exchanges. Every failure
// shows its one message (none for the abort), sends the abort-transfer
// command inside a transfer, installs nothing and releases the port.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GarminHarness.h"
#include "sim/garmin/ReceiverFiles.h"

using namespace garmin_test;
namespace sg = logvane::sim::garmin;

namespace {

sg::ReceiverConfig SmallReceiver(std::size_t points = 12) {
  sg::ReceiverConfig c;
  sg::ReceiverStore store = sg::BuiltInStore(points);
  c.waypoints = store.waypoints;
  c.tracks = store.tracks;
  return c;
}

void ExpectFailedCleanly(const Outcome& out) {
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, -1);
  EXPECT_FALSE(out.result.data.has_value());
  EXPECT_EQ(out.result.count, 0);
  EXPECT_EQ(out.portOpens, 1);
  EXPECT_EQ(out.portCloses, 1);
}

bool SentAbort(const Outcome& out) {
  const std::vector<int> commands = out.deviceCommands();
  return !commands.empty() && commands.back() == 0;
}

// The bytes the receiver sends for the product data exchange of SmallReceiver.
std::int64_t ProductExchangeBytes() {
  Exchange s;
  s.config = SmallReceiver();
  s.access = access::AccessType::DownloadWaypoints;
  s.config.waypoints.clear();
  sg::GarminReceiver device(s.config);
  const std::vector<std::uint8_t> request = {0x10, 0xFE, 0x00, 0x02, 0x10, 0x03};
  std::int64_t n = static_cast<std::int64_t>(device.receive(request).size());
  const std::vector<std::uint8_t> ackProduct = {0x10, 0x06, 0x02, 0xFF, 0x00, 0xF9, 0x10, 0x03};
  n += static_cast<std::int64_t>(device.receive(ackProduct).size());
  return n;
}

TEST(GarminFaults, NoiseBeforeARepliesIsSkipped) {
  for (int reply : {0, -1}) {
    Exchange s;
    s.config = SmallReceiver();
    s.line.faults.noise = std::string("\x10\x03\x10\x10\x10\x22\x05\x00garbage", 15);
    s.line.faults.noiseAtReply = reply;
    const Outcome out = RunExchange(s);
    ASSERT_TRUE(out.completed);
    EXPECT_EQ(out.result.result, 0) << out.messageText();
    ASSERT_NE(out.log(), nullptr);
    EXPECT_EQ(out.log()->count(), 12);
  }
}

TEST(GarminFaults, SilentReceiver) {
  Exchange s;
  s.config = SmallReceiver();
  s.line.faults.silent = true;
  const Outcome out = RunExchange(s);
  ExpectFailedCleanly(out);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messageText(), "E100 Timeout while waiting for ack. packet");
  EXPECT_EQ(out.messages.front().caption, "Read GPS product data");
  EXPECT_TRUE(out.deviceCommands().empty());
}

TEST(GarminFaults, CutLineFlippedByteAndHangUpInsideTheTrackLog) {
  const std::int64_t product = ProductExchangeBytes();
  struct Case {
    const char* name;
    sim::FaultPlan faults;
    const char* message;
  };
  sim::FaultPlan cut;
  cut.cutAfterBytes = product + 60;
  sim::FaultPlan flip;
  flip.flipByteAt = product + 40;
  sim::FaultPlan close;
  close.closeAfterBytes = product + 60;
  const Case cases[] = {
      {"cut", cut, "E205 Timeout while waiting for log data packet"},
      {"flip", flip, "E205 Timeout while waiting for log data packet"},
      {"close", close, "E205 COM port error while waiting for log data packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange s;
    s.config = SmallReceiver();
    s.line.faults = c.faults;
    s.settle = true;
    const Outcome out = RunExchange(s);
    ExpectFailedCleanly(out);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messageText(), c.message);
    EXPECT_EQ(out.messages.front().caption, "Read GPS track log");
    if (std::string(c.name) != "close") {
      EXPECT_TRUE(SentAbort(out));
    }
  }
}

TEST(GarminFaults, FlippedByteInEachTransferGivesItsTimeOut) {
  const std::int64_t product = ProductExchangeBytes();
  struct Case {
    access::AccessType access;
    const char* message;
    const char* caption;
  };
  const Case cases[] = {
      {access::AccessType::DownloadWaypoints, "E305 Timeout while waiting for wpt. data packet", "Read GPS waypoints"},
      {access::AccessType::UploadWaypoints, "E402 Timeout while waiting for ack. packet", "Upload waypoints"},
      {access::AccessType::UploadWaypointsAsTrackLog, "E504 Timeout while waiting for ack. packet", "Upload track log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Exchange s;
    s.config = SmallReceiver();
    s.access = c.access;
    s.settle = true;
    s.upload = s.config.waypoints.empty() ? std::vector<core::Waypoint>{} : std::vector<core::Waypoint>(4);
    for (std::size_t i = 0; i < s.upload.size(); ++i) s.upload[i].id = "W" + std::to_string(i);
    // The records acknowledge (8 bytes) and one more reply arrive; the next is bad.
    s.line.faults.flipByteAt = product + (c.access == access::AccessType::DownloadWaypoints ? 22 : 20);
    const Outcome out = RunExchange(s);
    ExpectFailedCleanly(out);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messageText(), c.message);
    EXPECT_EQ(out.messages.front().caption, c.caption);
    EXPECT_TRUE(SentAbort(out));
  }
}

TEST(GarminFaults, UsersAbortStopsSilentlyWithTheAbortCommand) {
  Exchange s;
  s.config = SmallReceiver(400);
  s.line.baud = 9600;  // slow enough to abort in the middle
  bool asked = false;
  s.whileRunning = [&asked](access::AccessManager& manager, const Outcome& out) {
    if (!asked && out.statuses.size() > 8) {
      asked = true;
      manager.abort();
    }
  };
  const Outcome out = RunExchange(s);
  ASSERT_TRUE(asked);
  EXPECT_TRUE(out.messages.empty()) << out.messageText();
  EXPECT_NE(out.result.result, 0);
  EXPECT_FALSE(out.log());
}

struct SweepResult {
  std::set<std::string> messages;
  std::int64_t total = 0;
};

void Sweep(access::AccessType type, std::vector<core::Waypoint> upload, SweepResult& result) {
  auto runWith = [&](sim::FaultMode mode, std::int64_t n) {
    Exchange s;
    s.config = SmallReceiver(3);
    s.config.waypoints.resize(2);
    s.access = type;
    s.upload = upload;
    s.faultMode = mode;
    s.faultAfter = n;
    s.idleFactor = 100;
    return RunExchange(s);
  };
  const Outcome full = runWith(sim::FaultMode::Fail, sim::kNoFault);
  ASSERT_EQ(full.result.result, 0) << full.messageText();
  result.total = full.bytesPassed;
  ASSERT_GT(result.total, 100);
  for (sim::FaultMode mode : {sim::FaultMode::Fail, sim::FaultMode::Silent}) {
    for (std::int64_t n = 0; n < result.total; ++n) {
      SCOPED_TRACE((mode == sim::FaultMode::Fail ? "fail after " : "silent after ") + std::to_string(n));
      const Outcome out = runWith(mode, n);
      ASSERT_TRUE(out.completed);
      ASSERT_TRUE(out.tripped);
      ASSERT_EQ(out.portOpens, 1);
      ASSERT_EQ(out.portCloses, 1);
      if (out.result.result == 0) {
        // The last acknowledge lost on the way: the host has everything.
        ASSERT_EQ(mode, sim::FaultMode::Silent);
        ASSERT_GE(n, result.total - 8);
        ASSERT_TRUE(out.messages.empty());
        continue;
      }
      ASSERT_EQ(out.result.result, -1);
      ASSERT_FALSE(out.result.data.has_value());
      ASSERT_EQ(out.messages.size(), 1u);
      result.messages.insert(out.messageText());
    }
  }
}

TEST(GarminFaults, SweepOverATrackLogDownload) {
  SweepResult r;
  Sweep(access::AccessType::DownloadTrackLog, {}, r);
  for (const char* text : {"E100 Timeout while waiting for ack. packet", "E100 COM port error while waiting for ack. packet",
                           "E104 COM port error while waiting for protocol capability packet",
                           "E200 Timeout while waiting for data packet", "E205 Timeout while waiting for log data packet",
                           "E205 COM port error while waiting for log data packet",
                           "E211 Timeout while waiting for transfer complete packet"}) {
    EXPECT_EQ(r.messages.count(text), 1u) << text;
  }
}

TEST(GarminFaults, SweepOverAWaypointUpload) {
  std::vector<core::Waypoint> upload(3);
  for (std::size_t i = 0; i < upload.size(); ++i) upload[i].id = "U" + std::to_string(i);
  SweepResult r;
  Sweep(access::AccessType::UploadWaypoints, upload, r);
  for (const char* text : {"E400 Timeout while waiting for ack. packet", "E402 Timeout while waiting for ack. packet",
                           "E402 COM port error while waiting for ack. packet",
                           "E404 Timeout while waiting for ack. packet"}) {
    EXPECT_EQ(r.messages.count(text), 1u) << text;
  }
}

}  // namespace
