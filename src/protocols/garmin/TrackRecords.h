#pragma once
// Track log records: the track point types D300..D304 decoded into
// TrackPoints, and the records sent when waypoints go up as a track log
// (points with only a position, the D310 track header).

#include <cstdint>
#include <string_view>

#include "core/TrackLog.h"
#include "protocols/garmin/Packets.h"

namespace logvane::protocols::garmin {

// The least size of a track point record of the type (13 for D300 .. 25 for
// D302); 0 for a type this program does not know.
std::uint32_t TrackPointSize(std::uint16_t type);

// One track point packet of the negotiated type into a TrackPoint: 0, or -1
// when a D300 record is too short, -2 when another type's is.
int DecodeTrackPoint(const Packet& packet, std::uint16_t type, core::TrackPoint& point);

// A track point packet with only the position set, sized for the track log
// protocol (13 bytes for A300, 21 for A301, 25 for A302).
void EncodeTrackPosition(core::Semicircle latitude, core::Semicircle longitude,
                         std::uint16_t trackProtocol, Packet& packet);

// A D310 track header: displayed, colour 0, the name (at most 50 characters).
void EncodeTrackHeader(std::string_view name, Packet& packet);

}  // namespace logvane::protocols::garmin
