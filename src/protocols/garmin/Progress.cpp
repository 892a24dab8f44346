#include "protocols/garmin/Progress.h"

#include "core/PercentTemplate.h"

namespace logvane::protocols::garmin {
namespace {

std::int32_t Seconds(std::uint32_t ms) { return static_cast<std::int32_t>(ms / 1000); }
std::int32_t Millis(std::uint32_t ms) { return static_cast<std::int32_t>(ms % 1000); }

}  // namespace

std::string TrackPositionText(std::int32_t number, std::int32_t total, std::int32_t remaining) {
  return core::FormatPercentTemplate("Track position % of % (%m %s)", number, total, remaining / 60,
                                     remaining % 60);
}

std::string TrackPositionsReadText(std::int32_t count, std::uint32_t elapsedMs) {
  return core::FormatPercentTemplate("% track positions read (%.% secs)", count, Seconds(elapsedMs),
                                     Millis(elapsedMs));
}

std::string WaypointReceivedText(std::int32_t number, std::int32_t total) {
  return core::FormatPercentTemplate("Waypoint % of % received", number, total);
}

std::string WaypointsReadText(std::int32_t count, std::int32_t total, std::uint32_t elapsedMs) {
  return core::FormatPercentTemplate("% of % waypoints read (%.% secs)", count, total,
                                     Seconds(elapsedMs), Millis(elapsedMs));
}

std::string SendingWaypointText(std::int32_t number, std::int32_t total) {
  return core::FormatPercentTemplate("Sending waypoint % of %", number, total);
}

std::string WaypointsSentText(std::int32_t total) {
  return core::FormatPercentTemplate("Waypoint % of % sent", total, total);
}

std::string SendingPointText(std::int32_t ctr, std::int32_t number, std::int32_t total) {
  if (ctr == 0) return core::FormatPercentTemplate("Sending point % of %", number, total);
  return core::FormatPercentTemplate("CTR %: Sending point % of %", ctr, number, total);
}

std::string PointsSentText(std::int32_t ctr, std::int32_t total) {
  if (ctr == 0) return core::FormatPercentTemplate("Point % of % sent", total, total);
  return core::FormatPercentTemplate("CTR %: Point % of % sent", ctr, total, total);
}

std::string ProgressNotification(std::int32_t number, std::int32_t total) {
  return core::FormatPercentTemplate("Progress %/%", number, total);
}

std::string SentWaypointNotification(std::int32_t number, std::int32_t total) {
  return core::FormatPercentTemplate("Sent wpt %/%", number, total);
}

}  // namespace logvane::protocols::garmin
