#pragma once
// What the program hands the Garmin transfers: the batch run's
// notifications, the power-off rule and the competition mode's pilot
// identification. Every member may be empty.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/TrackLog.h"
#include "core/Waypoint.h"

namespace logvane::protocols::garmin {

struct TransferOptions {
  // "Progress %/%" and "Sent wpt %/%".
  std::function<void(std::string_view text)> progress;
  // Each track point as it is stored.
  std::function<void(const core::TrackPoint& point)> position;
  // The count of waypoints received so far.
  std::function<void(std::int32_t count)> waypointCount;
  // Whether to turn the receiver off after a track log download or a
  // waypoint upload (the batch job's wish in a batch run, else the menu
  // setting), and after an upload as a track log (the batch job only).
  std::function<bool()> powerOffAfterTransfer;
  std::function<bool()> powerOffAfterTrackUpload;
  // Competition mode: when set, a track log download first reads the
  // receiver's waypoints in identification mode and hands each one here
  // with the two identities of the access to fill (competition and CIVL
  // pilot numbers).
  std::function<void(const core::Waypoint& waypoint, std::int32_t& competitionNumber,
                     std::int32_t& civlNumber)>
      identifyPilot;
};

}  // namespace logvane::protocols::garmin
