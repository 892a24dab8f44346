#pragma once
// The Garmin transfers after the product data exchange: track log and
// waypoint downloads, waypoint upload, and waypoints sent as one track log.
// Each returns 0 or -1 after its message; a failure inside a transfer, and
// the user's abort (silently), send the abort-transfer command.

#include <cstdint>
#include <string_view>
#include <vector>

#include "access/AccessBlock.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "protocols/garmin/TransferOptions.h"

namespace logvane::protocols::garmin {

inline constexpr char kTrackLogCaption[] = "Read GPS track log";
inline constexpr char kWaypointsCaption[] = "Read GPS waypoints";
inline constexpr char kUploadWaypointsCaption[] = "Upload waypoints";
inline constexpr char kUploadTrackCaption[] = "Upload track log";
inline constexpr char kUploadCtrCaption[] = "Upload CTR";

int DownloadTrackLog(access::AccessBlock& block, const TransferOptions& options,
                     std::vector<core::TrackPoint>& points);

// In identification mode the waypoints go to options.identifyPilot and
// nothing is stored.
int DownloadWaypoints(access::AccessBlock& block, const TransferOptions& options,
                      bool identificationMode, std::vector<core::Waypoint>& waypoints);

// No waypoints: 0 at once, nothing sent.
int UploadWaypoints(access::AccessBlock& block, const TransferOptions& options,
                    const std::vector<core::Waypoint>& waypoints);

// ctr: the CTR's number (0 for a plain track log); trackName: the header's
// name, empty = the first waypoint's identifier.
int UploadTrackLog(access::AccessBlock& block, const TransferOptions& options,
                   const std::vector<core::Waypoint>& waypoints, std::int32_t ctr,
                   std::string_view trackName);

}  // namespace logvane::protocols::garmin
