#pragma once
// The Garmin serial link (L001) on the wire: packet ids and command codes,
// the frame (DLE, id, size, data, checksum, DLE, ETX, with every DLE among
// size, data and checksum doubled), the checksum, the byte-wise link
// parser, and the little-endian field readers and writers of the records.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace logvane::protocols::garmin {

inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kEtx = 0x03;

// Packet ids.
inline constexpr std::uint8_t kPidAck = 6;
inline constexpr std::uint8_t kPidCommand = 10;
inline constexpr std::uint8_t kPidTransferComplete = 12;
inline constexpr std::uint8_t kPidRecords = 27;
inline constexpr std::uint8_t kPidTrackPoint = 34;
inline constexpr std::uint8_t kPidWaypoint = 35;
inline constexpr std::uint8_t kPidTrackHeader = 99;
inline constexpr std::uint8_t kPidProtocolArray = 253;
inline constexpr std::uint8_t kPidProductRequest = 254;
inline constexpr std::uint8_t kPidProductData = 255;

// Device command codes (A010).
inline constexpr std::uint16_t kCommandAbortTransfer = 0;
inline constexpr std::uint16_t kCommandTransferTrackLog = 6;
inline constexpr std::uint16_t kCommandTransferWaypoints = 7;
inline constexpr std::uint16_t kCommandTurnOffPower = 8;

inline constexpr std::size_t kMaxPacketData = 255;

struct Packet {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::array<std::uint8_t, kMaxPacketData> data{};

  std::span<const std::uint8_t> bytes() const { return {data.data(), size}; }
  // Id and data at once; data beyond 255 bytes is cut.
  void set(std::uint8_t packetId, std::span<const std::uint8_t> payload);
  void clear(std::uint8_t packetId, std::uint32_t packetSize);
};

// The checksum byte: id + size + data + checksum = 0 modulo 256.
std::uint8_t PacketChecksum(const Packet& packet);

// The bytes of the packet on the wire.
std::vector<std::uint8_t> FramePacket(const Packet& packet);

// The receiving side of the link, one byte at a time. A packet with a bad
// checksum or a framing error is dropped silently.
class LinkParser {
 public:
  // True when the byte completed a packet, which is then in packet.
  bool feed(std::uint8_t byte, Packet& packet);
  void reset();
  int state() const { return state_; }
  // The fewest bytes that can still complete a packet from this state (6
  // between packets: DLE, id, size 0, checksum, DLE, ETX). A read of no
  // more than this never waits for bytes beyond the packet.
  std::size_t bytesToComplete() const;

 private:
  // Un-escapes a byte of states 2..4: false when it is not a data byte
  // (the first DLE of a pair, or a framing error that reset the parser).
  bool unescape(std::uint8_t& byte);

  int state_ = 0;
  bool dlePending_ = false;
  std::uint32_t index_ = 0;
  std::uint8_t sum_ = 0;
  Packet building_;
};

// Little-endian fields of a record.
inline std::uint16_t GetU16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
inline std::uint32_t GetU32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}
inline std::int32_t GetI32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(GetU32(d, at));
}
inline float GetFloat(std::span<const std::uint8_t> d, std::size_t at) {
  const std::uint32_t bits = GetU32(d, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void PutU16(std::span<std::uint8_t> d, std::size_t at, std::uint16_t v) {
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::span<std::uint8_t> d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutFloat(std::span<std::uint8_t> d, std::size_t at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(d, at, bits);
}

}  // namespace logvane::protocols::garmin
