#include "protocols/garmin/Packets.h"

#include <algorithm>

namespace logvane::protocols::garmin {

void Packet::set(std::uint8_t packetId, std::span<const std::uint8_t> payload) {
  id = packetId;
  size = static_cast<std::uint32_t>(std::min(payload.size(), kMaxPacketData));
  std::copy_n(payload.begin(), size, data.begin());
}

void Packet::clear(std::uint8_t packetId, std::uint32_t packetSize) {
  id = packetId;
  size = std::min<std::uint32_t>(packetSize, kMaxPacketData);
  data.fill(0);
}

std::uint8_t PacketChecksum(const Packet& packet) {
  std::uint8_t sum = static_cast<std::uint8_t>(packet.id + packet.size);
  for (std::uint8_t b : packet.bytes()) sum = static_cast<std::uint8_t>(sum + b);
  return static_cast<std::uint8_t>(-sum);
}

std::vector<std::uint8_t> FramePacket(const Packet& packet) {
  std::vector<std::uint8_t> out;
  out.reserve(packet.size * 2 + 8);
  auto stuffed = [&out](std::uint8_t b) {
    out.push_back(b);
    if (b == kDle) out.push_back(b);
  };
  out.push_back(kDle);
  out.push_back(static_cast<std::uint8_t>(packet.id));
  stuffed(static_cast<std::uint8_t>(packet.size));
  for (std::uint8_t b : packet.bytes()) stuffed(b);
  stuffed(PacketChecksum(packet));
  out.push_back(kDle);
  out.push_back(kEtx);
  return out;
}

void LinkParser::reset() {
  state_ = 0;
  dlePending_ = false;
  index_ = 0;
  sum_ = 0;
}

std::size_t LinkParser::bytesToComplete() const {
  switch (state_) {
    case 0: return 6;
    case 1: return 5;
    case 2: return 4;
    case 3: return building_.size - index_ + 3;
    case 4: return 3;
    case 5: return 2;
    default: return 1;
  }
}

bool LinkParser::unescape(std::uint8_t& byte) {
  if (!dlePending_) {
    if (byte == kDle) {
      dlePending_ = true;
      return false;
    }
    return true;
  }
  dlePending_ = false;
  if (byte == kDle) return true;
  reset();  // a lone DLE inside the packet: a framing error
  return false;
}

bool LinkParser::feed(std::uint8_t byte, Packet& packet) {
  switch (state_) {
    case 0:
      if (byte == kDle) state_ = 1;
      return false;
    case 1:
      if (byte == kDle || byte == kEtx) {
        state_ = 0;
        return false;
      }
      building_.id = byte;
      sum_ = byte;
      dlePending_ = false;
      state_ = 2;
      return false;
    case 2:
      if (!unescape(byte)) return false;
      building_.size = byte;
      building_.data.fill(0);
      sum_ = static_cast<std::uint8_t>(sum_ + byte);
      index_ = 0;
      state_ = byte > 0 ? 3 : 4;
      return false;
    case 3:
      if (!unescape(byte)) return false;
      building_.data[index_++] = byte;
      sum_ = static_cast<std::uint8_t>(sum_ + byte);
      if (index_ == building_.size) state_ = 4;
      return false;
    case 4:
      if (!unescape(byte)) return false;
      sum_ = static_cast<std::uint8_t>(sum_ + byte);
      state_ = sum_ == 0 ? 5 : 0;
      return false;
    case 5:
      state_ = byte == kDle ? 6 : 0;
      return false;
    case 6:
      state_ = 0;
      if (byte != kEtx) return false;
      packet = building_;
      return true;
    default:
      reset();
      return false;
  }
}

}  // namespace logvane::protocols::garmin
