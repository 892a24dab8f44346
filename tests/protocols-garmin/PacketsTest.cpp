// The link's wire format: frames, DLE doubling, checksum, and the parser
// that un-frames them, drops bad packets silently and resynchronises.

#include <gtest/gtest.h>

#include <vector>

#include "protocols/garmin/Packets.h"

namespace g = logvane::protocols::garmin;

namespace {

g::Packet Make(std::uint8_t id, std::vector<std::uint8_t> data) {
  g::Packet p;
  p.set(id, data);
  return p;
}

std::vector<g::Packet> ParseAll(const std::vector<std::uint8_t>& bytes) {
  g::LinkParser parser;
  std::vector<g::Packet> out;
  g::Packet p;
  for (std::uint8_t b : bytes)
    if (parser.feed(b, p)) out.push_back(p);
  return out;
}

TEST(GarminPackets, ProductRequestFrameIsTheKnownBytes) {
  EXPECT_EQ(g::FramePacket(Make(254, {})), (std::vector<std::uint8_t>{0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}));
}

TEST(GarminPackets, DleInSizeDataAndChecksumIsDoubledAndUndoubled) {
  struct Case {
    std::uint8_t id;
    std::vector<std::uint8_t> data;
  };
  std::vector<std::uint8_t> sixteen(16, 0x10);  // size 0x10 and data bytes 0x10
  const Case cases[] = {
      {6, {34, 0}},
      {27, {0x10, 0x00}},
      {35, sixteen},
      {10, {0xE4, 0x00}},  // checksum 0x10: 10 + 2 + 0xE4 + 0x10 = 0x100
  };
  for (const Case& c : cases) {
    const g::Packet p = Make(c.id, c.data);
    const std::vector<std::uint8_t> wire = g::FramePacket(p);
    std::size_t dles = 0;
    for (std::size_t i = 2; i + 2 < wire.size(); ++i) dles += wire[i] == 0x10;
    std::size_t expected = (p.size == 0x10) + (g::PacketChecksum(p) == 0x10);
    for (std::uint8_t b : c.data) expected += b == 0x10;
    EXPECT_EQ(dles, 2 * expected) << int(c.id);
    const auto back = ParseAll(wire);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, c.id);
    EXPECT_EQ(std::vector<std::uint8_t>(back[0].bytes().begin(), back[0].bytes().end()), c.data);
  }
  EXPECT_EQ(g::PacketChecksum(Make(10, {0xE4, 0x00})), 0x10);
}

TEST(GarminPackets, BadPacketsAreDroppedAndTheNextOneIsRead) {
  const std::vector<std::uint8_t> good = g::FramePacket(Make(35, {1, 2, 3, 0x10, 5}));
  std::vector<std::uint8_t> badSum = good;
  badSum[4] ^= 0x01;
  std::vector<std::uint8_t> loneDle = {0x10, 35, 3, 1, 0x10, 2, 3, 0, 0x10, 0x03};
  std::vector<std::uint8_t> noEtx = g::FramePacket(Make(6, {35, 0}));
  noEtx.back() = 0x04;
  for (const auto& bad : {badSum, loneDle, noEtx}) {
    std::vector<std::uint8_t> stream = {0x00, 0x03, 0x10, 0x10, 0x10, 0x03};  // noise
    stream.insert(stream.end(), bad.begin(), bad.end());
    stream.insert(stream.end(), good.begin(), good.end());
    const auto got = ParseAll(stream);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 35u);
    EXPECT_EQ(got[0].size, 5u);
    EXPECT_EQ(got[0].data[3], 0x10);
  }
}

TEST(GarminPackets, LittleEndianFields) {
  std::array<std::uint8_t, 8> d{};
  g::PutU32(d, 0, 0x80000001u);
  g::PutFloat(d, 4, 1.5f);
  EXPECT_EQ(g::GetI32(d, 0), static_cast<std::int32_t>(0x80000001u));
  EXPECT_EQ(d[0], 0x01);
  EXPECT_EQ(g::GetFloat(d, 4), 1.5f);
}

}  // namespace
