#pragma once
// The Garmin serial routines of the dispatch table (ProtocolType 0): each
// runs the product data exchange and then its transfer.
//
// Completions (kind 1 for all):
// - download track log: result 0 with a core::TrackLog (count = its points;
//   productText, instrumentName "Garmin", nameAndSerial, protocol, sourceKind
//   1, no pressure altitude), or -1;
// - download waypoints: result 0 with a core::WaypointList (sourceText = the
//   product text), or -1;
// - upload waypoints, upload waypoints as a track log: the upload's result,
//   no data. Their input is a std::vector<core::Waypoint>.

#include "access/AccessBlock.h"
#include "access/DispatchTable.h"
#include "protocols/garmin/TransferOptions.h"

namespace logvane::protocols::garmin {

void RunTrackLogDownload(access::AccessBlock& block, const TransferOptions& options);
void RunWaypointDownload(access::AccessBlock& block, const TransferOptions& options);
void RunWaypointUpload(access::AccessBlock& block, const TransferOptions& options);
void RunTrackLogUpload(access::AccessBlock& block, const TransferOptions& options);

// Puts the four routines into their cells of the Garmin serial column.
void RegisterGarminSerial(access::DispatchTable& table, TransferOptions options = {});

}  // namespace logvane::protocols::garmin
