// Feeds arbitrary bytes to the Garmin link parser, as a receiver's replies,
// and every packet it completes to the record decoders of every type and
// to the protocol array parser and capability check. A decoded waypoint's
// texts stay within their sizes; a re-framed packet parses back the same.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Packets.h"
#include "protocols/garmin/TrackRecords.h"
#include "protocols/garmin/WaypointRecords.h"

namespace g = logvane::protocols::garmin;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint16_t kWaypointTypes[] = {100, 101, 102, 103, 104, 107, 108, 109, 110, 150, 151, 152, 154, 155};

void Decode(const g::Packet& packet) {
  for (std::uint16_t type : kWaypointTypes) {
    logvane::core::Waypoint w;
    if (g::DecodeWaypoint(packet, type, 0, w) == 0) {
      Check(w.id.size() <= 6 && w.comment.size() <= 40);
      g::Packet again;
      g::EncodeWaypoint(w, type, again);
      Check(again.size <= g::kMaxPacketData);
    }
  }
  for (std::uint16_t type = 300; type <= 304; ++type) {
    logvane::core::TrackPoint p;
    (void)g::DecodeTrackPoint(packet, type, p);
  }
  g::CapabilityRecord record{};
  if (packet.size % 3 == 0 && g::ParseProtocolArray(packet.bytes(), record) == 0)
    (void)g::CheckCapabilities(record);
  // Framing round trip (ids DLE and ETX cannot be framed: the link has none).
  if (packet.id == g::kDle || packet.id == g::kEtx) return;
  g::LinkParser parser;
  g::Packet back;
  int complete = 0;
  for (std::uint8_t b : g::FramePacket(packet)) complete += parser.feed(b, back) ? 1 : 0;
  Check(complete == 1 && back.id == packet.id && back.size == packet.size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g::LinkParser parser;
  g::Packet packet;
  for (std::size_t i = 0; i < size; ++i)
    if (parser.feed(data[i], packet)) Decode(packet);
  // The bytes taken as one packet's data as well.
  g::Packet whole;
  whole.set(size > 0 ? data[0] : 35, std::span<const std::uint8_t>(data, size).subspan(size > 0 ? 1 : 0));
  Decode(whole);
  return 0;
}
