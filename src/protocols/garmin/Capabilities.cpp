#include "protocols/garmin/Capabilities.h"

#include <vector>

namespace logvane::protocols::garmin {
namespace {

bool InList(std::uint16_t n, std::initializer_list<std::uint16_t> list) {
  for (std::uint16_t v : list) {
    if (v == n) return true;
  }
  return false;
}

bool IsTrackPointType(std::uint16_t n) { return n >= 300 && n <= 304; }
bool IsTrackHeaderType(std::uint16_t n) { return n >= 310 && n <= 312; }

// One row of the built-in table: everything but the product, the version
// range and the waypoint and track columns is the same for all rows.
constexpr CapabilityRecord Row(std::uint16_t product, std::uint16_t lowest, std::uint16_t highest,
                               std::uint16_t waypointType, bool trackLog) {
  CapabilityRecord r{};
  r[kProductId] = product;
  r[kLowestVersion] = lowest;
  r[kHighestVersion] = highest;
  r[kPhysicalProtocol] = 0;
  r[kLinkProtocol] = 1;
  r[kDeviceCommandProtocol] = 10;
  r[kTransmissionProtocol] = 0;
  r[kWaypointTransfer] = 100;
  r[kWaypointType] = waypointType;
  r[kRouteTransfer] = 200;
  r[kRouteHeaderType] = waypointType >= 150 ? 200 : 201;
  r[kRouteWaypointType] = waypointType;
  r[kAlmanacProtocol] = 500;
  r[kAlmanacType] = waypointType >= 150 ? 501 : 500;
  if (trackLog) {
    r[kTrackLogTransfer] = 300;
    r[kTrackPointType] = 300;
  }
  return r;
}

constexpr std::uint16_t kOpen = 65535;

constexpr CapabilityRecord kTable[] = {
    Row(7, 0, kOpen, 100, false),    Row(14, 0, kOpen, 100, false),
    Row(13, 0, kOpen, 100, true),    Row(18, 0, kOpen, 100, true),
    Row(23, 0, kOpen, 100, true),    Row(24, 0, kOpen, 100, true),
    Row(25, 0, kOpen, 100, true),    Row(31, 0, kOpen, 100, true),
    Row(35, 0, kOpen, 100, true),    Row(41, 0, kOpen, 100, true),
    Row(42, 0, kOpen, 100, true),    Row(47, 0, kOpen, 100, true),
    Row(55, 0, kOpen, 100, true),    Row(56, 0, kOpen, 100, true),
    Row(59, 0, kOpen, 100, true),    Row(61, 0, kOpen, 100, true),
    Row(62, 0, kOpen, 100, true),    Row(74, 0, kOpen, 100, true),
    Row(77, 0, 300, 100, true),      Row(29, 0, 399, 101, true),
    Row(44, 0, kOpen, 101, true),    Row(29, 400, kOpen, 102, true),
    Row(49, 0, kOpen, 102, true),    Row(76, 0, kOpen, 102, true),
    Row(88, 0, kOpen, 102, true),    Row(73, 0, kOpen, 103, true),
    Row(77, 301, 349, 103, true),    Row(77, 350, 360, 103, true),
    Row(77, 361, kOpen, 103, true),  Row(87, 0, kOpen, 103, true),
    Row(95, 0, kOpen, 103, true),    Row(96, 0, kOpen, 103, true),
    Row(97, 0, kOpen, 103, true),    Row(100, 0, kOpen, 103, true),
    Row(105, 0, kOpen, 103, true),   Row(106, 0, kOpen, 103, true),
    Row(72, 0, kOpen, 104, true),    Row(15, 0, kOpen, 151, false),
    Row(39, 0, kOpen, 151, true),    Row(22, 0, kOpen, 152, true),
    Row(36, 0, 299, 152, true),      Row(36, 300, kOpen, 152, true),
    Row(45, 0, kOpen, 152, true),    Row(50, 0, kOpen, 152, true),
    Row(53, 0, kOpen, 152, true),    Row(112, 0, kOpen, 152, true),
    Row(48, 0, kOpen, 154, true),    Row(71, 0, kOpen, 155, true),
};
static_assert(std::size(kTable) == 48);

}  // namespace

bool IsWaypointType(std::uint16_t n) {
  return (n >= 100 && n <= 104) || (n >= 107 && n <= 110) || (n >= 150 && n <= 152) || n == 154 ||
         n == 155;
}

int ParseProtocolArray(std::span<const std::uint8_t> entries, CapabilityRecord& record) {
  // The slots the D entries of the current group go to; none: skipped.
  std::size_t group = 0;  // the A number of the group, 0 = a P, L, T or skipped group
  for (std::size_t at = 0; at + 3 <= entries.size(); at += 3) {
    const char tag = static_cast<char>(entries[at]);
    const auto number = static_cast<std::uint16_t>(entries[at + 1] | entries[at + 2] << 8);
    if (tag == 'D') {
      if (group == 0 && at == 0) return -1;  // a data type before any group
      switch (group) {
        case 100:
          if (IsWaypointType(number)) record[kWaypointType] = number;
          break;
        case 200:
        case 201:
          if (InList(number, {200, 201, 202})) record[kRouteHeaderType] = number;
          else if (IsWaypointType(number)) record[kRouteWaypointType] = number;
          else if (number == 210) record[kRouteLinkType] = number;
          break;
        case 300:
        case 301:
        case 302:
          if (IsTrackPointType(number)) record[kTrackPointType] = number;
          else if (IsTrackHeaderType(number)) record[kTrackHeaderType] = number;
          break;
        case 400:
          if (InList(number, {400, 403, 450})) record[kProximityType] = number;
          break;
        case 500:
          if (InList(number, {500, 501, 550, 551})) record[kAlmanacType] = number;
          break;
        default:
          break;
      }
      continue;
    }
    group = 0;
    switch (tag) {
      case 'P':
        record[kPhysicalProtocol] = number;
        break;
      case 'L':
        record[kLinkProtocol] = number;
        break;
      case 'T':
        record[kTransmissionProtocol] = number;
        break;
      case 'A':
        group = number;
        if (number == 10 || number == 11) record[kDeviceCommandProtocol] = number;
        else if (number == 100) record[kWaypointTransfer] = number;
        else if (number == 200 || number == 201) record[kRouteTransfer] = number;
        else if (number >= 300 && number <= 302) record[kTrackLogTransfer] = number;
        else if (number == 400) record[kProximityProtocol] = number;
        else if (number == 500) record[kAlmanacProtocol] = number;
        if (number == 10 || number == 11) group = 0;  // device command: no data types
        break;
      default:
        return -1;
    }
  }
  return 0;
}

std::optional<CapabilityRecord> BuiltInCapabilities(std::uint16_t productId,
                                                    std::uint16_t softwareVersion) {
  for (const CapabilityRecord& row : kTable) {
    if (row[kProductId] == productId && softwareVersion >= row[kLowestVersion] &&
        softwareVersion <= row[kHighestVersion])
      return row;
  }
  return std::nullopt;
}

std::span<const CapabilityRecord> BuiltInTable() { return kTable; }

std::string CheckCapabilities(const CapabilityRecord& r) {
  if (r[kLinkProtocol] != 1) return "E180 Unsupported link protocol";
  if (r[kDeviceCommandProtocol] != 10) return "E181 Unsupported device command protocol";
  if (r[kWaypointTransfer] == 100) {
    if (!IsWaypointType(r[kWaypointType])) return "E183 Unsupported waypoint data type";
  } else if (r[kWaypointTransfer] != 0) {
    return "E182 Unsupported waypoint transfer protocol";
  }
  const std::uint16_t track = r[kTrackLogTransfer];
  if (track != 0 && (track < 300 || track > 302 || !IsTrackPointType(r[kTrackPointType])))
    return "E185 Unsupported track log data type";
  return {};
}

}  // namespace logvane::protocols::garmin
