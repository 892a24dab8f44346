#include "protocols/garmin/Routines.h"

#include <utility>
#include <vector>

#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Link.h"
#include "protocols/garmin/ProductData.h"
#include "protocols/garmin/Transfers.h"

namespace logvane::protocols::garmin {
namespace {

constexpr std::int32_t kGarminKind = 1;

std::vector<core::Waypoint> InputWaypoints(access::AccessBlock& block) {
  if (auto* list = std::any_cast<std::vector<core::Waypoint>>(&block.data)) return *list;
  if (auto* whole = std::any_cast<core::WaypointList>(&block.data)) return whole->items;
  return {};
}

// Competition mode: the identities from the receiver's waypoints, -1 when none.
int IdentifyPilot(access::AccessBlock& block, const TransferOptions& options) {
  block.instrumentCompetitionPilotNumber = -1;
  block.instrumentCivlPilotNumber = -1;
  if (!options.identifyPilot || Work(block).capabilities[kWaypointTransfer] == 0) return 0;
  std::vector<core::Waypoint> none;
  if (DownloadWaypoints(block, options, true, none) != 0) return -1;
  if (block.instrumentCompetitionPilotNumber < 0) block.instrumentCompetitionPilotNumber = -1;
  if (block.instrumentCivlPilotNumber < 0) block.instrumentCivlPilotNumber = -1;
  return 0;
}

}  // namespace

void RunTrackLogDownload(access::AccessBlock& block, const TransferOptions& options) {
  GarminProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  if (IdentifyPilot(block, options) != 0) return block.complete(-1);
  core::TrackLog log;
  if (DownloadTrackLog(block, options, log.points) != 0) return block.complete(-1);
  core::TrackLogSource& source = log.source;
  core::AssignCut(source.productText, product.productText, core::kProductTextMax);
  core::AssignCut(source.instrumentName, product.instrumentName, core::kInstrumentNameMax);
  core::AssignCut(source.nameAndSerial, product.nameAndSerial, core::kNameAndSerialMax);
  source.protocol = core::ProtocolType::GarminSerial;
  source.sourceKind = kGarminKind;
  source.hasPressureAltitude = false;
  block.count = log.count();
  block.data = std::move(log);
  block.complete(0, 0, kGarminKind);
}

void RunWaypointDownload(access::AccessBlock& block, const TransferOptions& options) {
  GarminProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  core::WaypointList list;
  if (DownloadWaypoints(block, options, false, list.items) != 0) return block.complete(-1);
  list.capacity = list.items.size();
  core::AssignCut(list.sourceText, product.productText, core::kWaypointSourceTextMax);
  block.count = list.count();
  block.data = std::move(list);
  block.complete(0, 0, kGarminKind);
}

void RunWaypointUpload(access::AccessBlock& block, const TransferOptions& options) {
  const std::vector<core::Waypoint> waypoints = InputWaypoints(block);
  GarminProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  const int result = UploadWaypoints(block, options, waypoints);
  block.data.reset();
  block.count = 0;
  block.complete(result, 0, kGarminKind);
}

void RunTrackLogUpload(access::AccessBlock& block, const TransferOptions& options) {
  const std::vector<core::Waypoint> waypoints = InputWaypoints(block);
  GarminProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  const int result = UploadTrackLog(block, options, waypoints, 0, {});
  block.data.reset();
  block.count = 0;
  block.complete(result, 0, kGarminKind);
}

void RegisterGarminSerial(access::DispatchTable& table, TransferOptions options) {
  using access::AccessType;
  const auto cell = [&](AccessType type, void (*routine)(access::AccessBlock&, const TransferOptions&)) {
    table.set(type, core::ProtocolType::GarminSerial,
              [options, routine](access::AccessBlock& block) { routine(block, options); });
  };
  cell(AccessType::DownloadTrackLog, &RunTrackLogDownload);
  cell(AccessType::DownloadWaypoints, &RunWaypointDownload);
  cell(AccessType::UploadWaypoints, &RunWaypointUpload);
  cell(AccessType::UploadWaypointsAsTrackLog, &RunTrackLogUpload);
}

}  // namespace logvane::protocols::garmin
