#pragma once
// The status texts and batch notifications of the Garmin transfers.

#include <cstdint>
#include <string>

namespace logvane::protocols::garmin {

// Progress is shown after every this many records.
inline constexpr std::int32_t kProgressEvery = 5;
inline bool IsProgressRecord(std::int32_t number) { return number % kProgressEvery == 0; }

// "Track position % of % (%m %s)".
std::string TrackPositionText(std::int32_t number, std::int32_t total, std::int32_t remainingSeconds);
// "% track positions read (%.% secs)": the milliseconds printed as a plain number.
std::string TrackPositionsReadText(std::int32_t count, std::uint32_t elapsedMs);
// "Waypoint % of % received".
std::string WaypointReceivedText(std::int32_t number, std::int32_t total);
// "% of % waypoints read (%.% secs)".
std::string WaypointsReadText(std::int32_t count, std::int32_t total, std::uint32_t elapsedMs);
// "Sending waypoint % of %" and "Waypoint % of % sent".
std::string SendingWaypointText(std::int32_t number, std::int32_t total);
std::string WaypointsSentText(std::int32_t total);
// "Sending point % of %" / "CTR %: Sending point % of %", and "Point % of %
// sent" / "CTR %: Point % of % sent" (ctr 0: a plain track log).
std::string SendingPointText(std::int32_t ctr, std::int32_t number, std::int32_t total);
std::string PointsSentText(std::int32_t ctr, std::int32_t total);

// Batch notifications: "Progress %/%" and "Sent wpt %/%".
std::string ProgressNotification(std::int32_t number, std::int32_t total);
std::string SentWaypointNotification(std::int32_t number, std::int32_t total);

}  // namespace logvane::protocols::garmin
