#pragma once
// The link of one Garmin serial access: the working area it keeps in the
// AccessBlock (packets, parser, read buffer, what the product data exchange
// learnt) and the packet operations over the block's port.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "access/AccessBlock.h"
#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Packets.h"

namespace logvane::protocols::garmin {

inline constexpr std::uint32_t kGarminBaud = 9600;
inline constexpr std::uint32_t kReceiveTimeoutMs = 5000;
inline constexpr std::size_t kReadBufferSize = 100;

struct GarminWorkArea final : access::WorkArea {
  Packet outgoing;
  Packet incoming;
  LinkParser parser;
  std::array<std::uint8_t, kReadBufferSize> readBuffer{};
  std::size_t bytesLeft = 0;  // read but not yet parsed
  std::size_t position = 0;   // of the next unparsed byte
  std::string productText;    // at most 80 characters
  std::uint16_t productId = 0;
  std::uint16_t softwareVersion = 0;
  CapabilityRecord capabilities{};
};

GarminWorkArea& Work(access::AccessBlock& block);

// Forgets the parser state and every byte read.
void ResetLink(access::AccessBlock& block);

// Frames and sends the outgoing packet: 0, or -1 on a port error.
int SendPacket(access::AccessBlock& block);
int SendPacket(access::AccessBlock& block, std::uint8_t id, std::span<const std::uint8_t> data);

// Receives the next packet into incoming: 0, -1 when none was complete
// within 5000 ms of the call, -2 on a port read error. Bytes left from the
// previous call are parsed first; each read asks for at most the bytes the
// packet still needs (and never more than 100).
inline constexpr int kReceiveTimeout = -1;
inline constexpr int kReceivePortError = -2;
int ReceivePacket(access::AccessBlock& block);

int Acknowledge(access::AccessBlock& block, std::uint8_t id);
int SendCommand(access::AccessBlock& block, std::uint16_t command);
// A 16-bit value packet (records count, transfer complete).
int SendWord(access::AccessBlock& block, std::uint8_t id, std::uint16_t value);
inline int AbortTransfer(access::AccessBlock& block) {
  return SendCommand(block, kCommandAbortTransfer);
}
inline int TurnOffPower(access::AccessBlock& block) {
  return SendCommand(block, kCommandTurnOffPower);
}

// Whether incoming acknowledges the packet id.
bool IsAcknowledgeOf(const Packet& packet, std::uint8_t id);

}  // namespace logvane::protocols::garmin
