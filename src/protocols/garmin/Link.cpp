#include "protocols/garmin/Link.h"

#include <algorithm>
#include <array>

namespace logvane::protocols::garmin {

GarminWorkArea& Work(access::AccessBlock& block) { return block.workArea<GarminWorkArea>(); }

void ResetLink(access::AccessBlock& block) {
  GarminWorkArea& w = Work(block);
  w.parser.reset();
  w.bytesLeft = 0;
  w.position = 0;
}

int SendPacket(access::AccessBlock& block) {
  const std::vector<std::uint8_t> frame = FramePacket(Work(block).outgoing);
  return block.port.writeBytes(frame) == 0 ? 0 : -1;
}

int SendPacket(access::AccessBlock& block, std::uint8_t id, std::span<const std::uint8_t> data) {
  Work(block).outgoing.set(id, data);
  return SendPacket(block);
}

int ReceivePacket(access::AccessBlock& block) {
  GarminWorkArea& w = Work(block);
  const std::uint32_t start = block.tickMs();
  for (;;) {
    while (w.bytesLeft > 0) {
      const std::uint8_t byte = w.readBuffer[w.position++];
      --w.bytesLeft;
      if (w.parser.feed(byte, w.incoming)) return 0;
    }
    if (block.tickMs() - start >= kReceiveTimeoutMs) return kReceiveTimeout;
    // Only what the packet still needs: a port read waits for its whole
    // buffer while the line streams, and the receiver sends nothing after
    // a packet until it is acknowledged.
    const std::size_t want = std::min(w.parser.bytesToComplete(), w.readBuffer.size());
    const int n = block.port.readChunk(std::span<std::uint8_t>(w.readBuffer.data(), want));
    if (n < 0) return kReceivePortError;
    w.position = 0;
    w.bytesLeft = static_cast<std::size_t>(n);
  }
}

int Acknowledge(access::AccessBlock& block, std::uint8_t id) {
  const std::array<std::uint8_t, 2> data{id, 0};
  return SendPacket(block, kPidAck, data);
}

int SendWord(access::AccessBlock& block, std::uint8_t id, std::uint16_t value) {
  const std::array<std::uint8_t, 2> data{static_cast<std::uint8_t>(value),
                                         static_cast<std::uint8_t>(value >> 8)};
  return SendPacket(block, id, data);
}

int SendCommand(access::AccessBlock& block, std::uint16_t command) {
  return SendWord(block, kPidCommand, command);
}

bool IsAcknowledgeOf(const Packet& packet, std::uint8_t id) {
  return packet.id == kPidAck && packet.size >= 1 && packet.data[0] == id;
}

}  // namespace logvane::protocols::garmin
