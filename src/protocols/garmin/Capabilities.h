#pragma once
// What a Garmin receiver speaks: the capability record, read from the
// receiver's protocol array or, for receivers that send none, from the
// built-in table of older products; and the check that this program can
// work with it. Shared by the serial protocol and the USB transport.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace logvane::protocols::garmin {

// Slots of the record; numbers are stored without their tag letter, 0 = not supported.
enum CapabilitySlot : std::size_t {
  kProductId = 0,
  kLowestVersion,
  kHighestVersion,
  kPhysicalProtocol,
  kLinkProtocol,
  kDeviceCommandProtocol,
  kTransmissionProtocol,
  kWaypointTransfer,
  kWaypointType,
  kRouteTransfer,
  kRouteHeaderType,
  kRouteWaypointType,
  kRouteLinkType,
  kTrackLogTransfer,
  kTrackHeaderType,
  kTrackPointType,
  kProximityProtocol,
  kProximityType,
  kAlmanacProtocol,
  kAlmanacType,
  kCapabilitySlots
};

using CapabilityRecord = std::array<std::uint16_t, kCapabilitySlots>;

// The waypoint data types this program reads and writes (D100..D104,
// D107..D110, D150..D152, D154, D155).
bool IsWaypointType(std::uint16_t type);

// Parses the data of a protocol array packet into the record (the product
// and version slots are the caller's). 0, or -1 when a group starts with a
// tag other than P, L, T or A ("E107 Bad protocol tag character").
int ParseProtocolArray(std::span<const std::uint8_t> entries, CapabilityRecord& record);

// The first row of the built-in table for the product and software
// version; nothing when the product is not in it.
std::optional<CapabilityRecord> BuiltInCapabilities(std::uint16_t productId,
                                                    std::uint16_t softwareVersion);

// The products of the built-in table, one per row (for tests and the
// virtual receiver's options).
std::span<const CapabilityRecord> BuiltInTable();

// Empty when this program can work with the record, else the message
// ("E180 Unsupported link protocol", ...).
std::string CheckCapabilities(const CapabilityRecord& record);

}  // namespace logvane::protocols::garmin
