// The capability record: the protocol array parser, the built-in table of
// older products and the check of what this program can work with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocols/garmin/Capabilities.h"

namespace g = logvane::protocols::garmin;

namespace {

std::vector<std::uint8_t> Array(const std::string& tags, const std::vector<int>& numbers) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(tags[i]));
    out.push_back(static_cast<std::uint8_t>(numbers[i]));
    out.push_back(static_cast<std::uint8_t>(numbers[i] >> 8));
  }
  return out;
}

TEST(GarminCapabilities, ParserCases) {
  struct Case {
    std::string tags;
    std::vector<int> numbers;
    int result;
    g::CapabilitySlot slot;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"PLAAD", {0, 1, 10, 100, 108}, 0, g::kWaypointType, 108},
      {"PLAAD", {0, 1, 10, 100, 108}, 0, g::kDeviceCommandProtocol, 10},
      {"AD", {100, 105}, 0, g::kWaypointType, 0},             // D105: not a type of this program
      {"ADD", {100, 103, 109}, 0, g::kWaypointType, 109},     // the later one wins
      {"ADD", {301, 310, 301}, 0, g::kTrackPointType, 301},
      {"ADD", {301, 310, 301}, 0, g::kTrackHeaderType, 310},
      {"ADD", {302, 311, 304}, 0, g::kTrackLogTransfer, 302},
      {"ADDD", {201, 202, 108, 210}, 0, g::kRouteLinkType, 210},
      {"ADAD", {999, 100, 300, 300}, 0, g::kTrackPointType, 300},  // unknown A group skipped
      {"PD", {0, 5}, 0, g::kPhysicalProtocol, 0},
      {"D", {100}, -1, g::kWaypointType, 0},   // a data type first
      {"AX", {100, 5}, -1, g::kWaypointType, 0},
      {"LAAD", {2, 10, 100, 100}, 0, g::kLinkProtocol, 2},
  };
  for (const Case& c : cases) {
    g::CapabilityRecord r{};
    EXPECT_EQ(g::ParseProtocolArray(Array(c.tags, c.numbers), r), c.result) << c.tags;
    if (c.result == 0) { EXPECT_EQ(r[c.slot], c.value) << c.tags; }
  }
}

TEST(GarminCapabilities, BuiltInTableRows) {
  EXPECT_EQ(g::BuiltInTable().size(), 48u);
  struct Case {
    std::uint16_t product, version, waypointType, trackProtocol;
  };
  const Case cases[] = {
      {7, 100, 100, 0},    {77, 300, 100, 300}, {77, 301, 103, 300}, {77, 355, 103, 300},
      {77, 999, 103, 300}, {29, 399, 101, 300}, {29, 400, 102, 300}, {15, 1, 151, 0},
      {36, 299, 152, 300}, {48, 0, 154, 300},   {71, 65535, 155, 300}, {72, 1, 104, 300},
  };
  for (const Case& c : cases) {
    const auto row = g::BuiltInCapabilities(c.product, c.version);
    ASSERT_TRUE(row) << c.product;
    EXPECT_EQ((*row)[g::kWaypointType], c.waypointType) << c.product << "/" << c.version;
    EXPECT_EQ((*row)[g::kTrackLogTransfer], c.trackProtocol) << c.product;
    EXPECT_EQ((*row)[g::kTrackPointType], c.trackProtocol) << c.product;
    EXPECT_EQ(g::CheckCapabilities(*row), "") << c.product;
  }
  EXPECT_EQ((*g::BuiltInCapabilities(77, 355))[g::kProximityProtocol], 0);
  EXPECT_FALSE(g::BuiltInCapabilities(439, 370));
}

TEST(GarminCapabilities, CheckMessages) {
  const g::CapabilityRecord good = *g::BuiltInCapabilities(96, 100);
  struct Case {
    g::CapabilitySlot slot;
    std::uint16_t value;
    const char* message;
  };
  const Case cases[] = {
      {g::kLinkProtocol, 2, "E180 Unsupported link protocol"},
      {g::kDeviceCommandProtocol, 11, "E181 Unsupported device command protocol"},
      {g::kWaypointTransfer, 101, "E182 Unsupported waypoint transfer protocol"},
      {g::kWaypointType, 105, "E183 Unsupported waypoint data type"},
      {g::kTrackLogTransfer, 303, "E185 Unsupported track log data type"},
      {g::kTrackPointType, 305, "E185 Unsupported track log data type"},
      {g::kWaypointTransfer, 0, ""},
      {g::kTrackLogTransfer, 0, ""},
  };
  for (const Case& c : cases) {
    g::CapabilityRecord r = good;
    r[c.slot] = c.value;
    EXPECT_EQ(g::CheckCapabilities(r), c.message) << c.slot;
  }
}

}  // namespace
