#pragma once
// Waypoint records of the types D100..D110 and D150..D155: decoded from a
// waypoint packet into a Waypoint, and encoded from one for an upload.

#include <cstdint>

#include "core/GpsTime.h"
#include "core/Waypoint.h"
#include "protocols/garmin/Packets.h"

namespace logvane::protocols::garmin {

// One waypoint packet of the negotiated type: 0, -1 (not a waypoint packet,
// or shorter than the type needs), -2 (D109/D110 with the wrong type or
// attribute byte). Without a time of its own (all but D110) the waypoint
// gets downloadTime.
int DecodeWaypoint(const Packet& packet, std::uint16_t type, core::GpsTime downloadTime,
                   core::Waypoint& waypoint);

// The waypoint packet of the type for one waypoint.
void EncodeWaypoint(const core::Waypoint& waypoint, std::uint16_t type, Packet& packet);

}  // namespace logvane::protocols::garmin
