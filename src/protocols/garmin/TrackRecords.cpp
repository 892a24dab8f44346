#include "protocols/garmin/TrackRecords.h"

#include <algorithm>

namespace logvane::protocols::garmin {
namespace {

constexpr std::size_t kTrackNameMax = 50;

// Decimetres of a float altitude in metres; the receivers' "unknown" value
// (about 1e25), NaN and values whose decimetres no 32-bit count holds
// (beyond 200 000 km) become 0.
std::int32_t AltitudeDecimetres(float metres) {
  if (!(metres <= 2e8f) || metres < -2e8f) return 0;
  return static_cast<std::int32_t>(metres * 10.0 + 0.5);
}

core::GpsTime PointTime(std::uint32_t raw) {
  return raw == 0xFFFFFFFFu || raw == 0x7FFFFFFFu ? 0 : raw;
}

}  // namespace

std::uint32_t TrackPointSize(std::uint16_t type) {
  switch (type) {
    case 300: return 13;
    case 301: return 21;
    case 302: return 25;
    case 303: return 17;
    case 304: return 23;
    default: return 0;
  }
}

int DecodeTrackPoint(const Packet& packet, std::uint16_t type, core::TrackPoint& point) {
  const std::uint32_t need = TrackPointSize(type);
  if (need == 0 || packet.size < need) return type == 300 ? -1 : -2;
  const auto d = packet.bytes();
  point = core::TrackPoint{};
  point.latitude = GetI32(d, 0);
  point.longitude = GetI32(d, 4);
  point.time = PointTime(GetU32(d, 8));
  switch (type) {
    case 300:
      if (d[12] != 0) point.flags |= core::kSegmentStartFlag;
      break;
    case 301:
    case 302: {
      const std::size_t flagAt = type == 301 ? 20 : 24;
      point.gpsAltitude = AltitudeDecimetres(GetFloat(d, 12));
      point.depth = GetFloat(d, 16);
      if (d[flagAt] != 0) point.flags |= core::kSegmentStartFlag;
      break;
    }
    default:  // D303, D304
      point.gpsAltitude = AltitudeDecimetres(GetFloat(d, 12));
      break;
  }
  return 0;
}

void EncodeTrackPosition(core::Semicircle latitude, core::Semicircle longitude,
                         std::uint16_t trackProtocol, Packet& packet) {
  const std::uint32_t size = trackProtocol == 300 ? 13 : trackProtocol == 301 ? 21 : 25;
  packet.clear(kPidTrackPoint, size);
  PutU32(packet.data, 0, static_cast<std::uint32_t>(latitude));
  PutU32(packet.data, 4, static_cast<std::uint32_t>(longitude));
}

void EncodeTrackHeader(std::string_view name, Packet& packet) {
  name = name.substr(0, std::min(name.size(), kTrackNameMax));
  const std::size_t end = name.find('\0');
  if (end != std::string_view::npos) name = name.substr(0, end);
  packet.clear(kPidTrackHeader, static_cast<std::uint32_t>(name.size() + 3));
  packet.data[0] = 1;  // displayed
  packet.data[1] = 0;  // colour
  std::copy(name.begin(), name.end(), packet.data.begin() + 2);
}

}  // namespace logvane::protocols::garmin
