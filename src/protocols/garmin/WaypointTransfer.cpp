// The waypoint transfers (A100): download and upload.

#include <cerrno>
#include <new>

#include "core/GpsTime.h"
#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Link.h"
#include "protocols/garmin/Progress.h"
#include "protocols/garmin/TransferSteps.h"
#include "protocols/garmin/Transfers.h"
#include "protocols/garmin/WaypointRecords.h"

namespace logvane::protocols::garmin {

int DownloadWaypoints(access::AccessBlock& block, const TransferOptions& options,
                      bool identificationMode, std::vector<core::Waypoint>& waypoints) {
  GarminWorkArea& w = Work(block);
  if (w.capabilities[kWaypointTransfer] == 0) {
    ui::ShowError(block.messages(), "E310 No waypoint log protocol defined", kWaypointsCaption);
    return -1;
  }
  const std::uint16_t type = w.capabilities[kWaypointType];
  TransferSteps steps(block, kWaypointsCaption);
  block.reportStatus("Requesting waypoint download");
  if (SendCommand(block, kCommandTransferWaypoints) != 0)
    return steps.fail("E300 COM port error while waiting for ack. packet");
  if (steps.expectAcknowledge(kPidCommand, "E300 Timeout while waiting for ack. packet",
                              "E300 COM port error while waiting for ack. packet",
                              "E301 Bad acknowledge packet type or format") != 0)
    return -1;
  if (steps.receive("E302 Timeout while waiting for record count packet",
                    "E302 COM port error while waiting for count packet") != 0)
    return -1;
  const Packet& in = steps.incoming();
  if (in.id != kPidRecords || in.size < 2) return steps.fail("E303 Bad record count packet");
  const std::int32_t total = GetU16(in.bytes(), 0);
  if (Acknowledge(block, kPidRecords) != 0)
    return steps.fail("E305 COM port error while waiting for wpt. data packet");

  const core::GpsTime downloadTime = core::CalendarToGpsTime(core::CurrentUtcCalendar());
  const std::uint32_t startTick = block.tickMs();
  waypoints.clear();
  if (!identificationMode) {
    try {
      waypoints.reserve(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
      ui::ShowSystemError(block.messages(), "E304 Waypoint memory allocation", ENOMEM);
      AbortTransfer(block);
      return -1;
    }
  }
  for (std::int32_t record = 1; record <= total; ++record) {
    if (block.abortRequested()) return steps.aborted();
    const int r = ReceivePacket(block);
    if (block.abortRequested()) return steps.aborted();
    if (r == kReceiveTimeout) return steps.fail("E305 Timeout while waiting for wpt. data packet");
    if (r != 0) return steps.fail("E305 COM port error while waiting for wpt. data packet");
    core::Waypoint waypoint;
    const int decoded = DecodeWaypoint(in, type, downloadTime, waypoint);
    if (decoded == -1) return steps.fail("E306 Bad waypoint data packet");
    if (decoded != 0) return steps.fail("E309 Bad waypoint data packet");
    if (identificationMode && options.identifyPilot) {
      options.identifyPilot(waypoint, block.instrumentCompetitionPilotNumber,
                            block.instrumentCivlPilotNumber);
    }
    if (Acknowledge(block, kPidWaypoint) != 0)
      return steps.fail("E305 COM port error while waiting for wpt. data packet");
    if (options.waypointCount) options.waypointCount(record);
    if (IsProgressRecord(record)) {
      block.reportStatus(WaypointReceivedText(record, total));
      block.reportProgress(ui::Progress{record, total, -1});
    }
    if (!identificationMode) waypoints.push_back(std::move(waypoint));
  }

  if (steps.receive("E308 Timeout while waiting for transfer complete packet",
                    "E308 COM port error while waiting for transfer complete packet") != 0)
    return -1;
  if (in.id != kPidTransferComplete || in.size < 2)
    return steps.fail("E307 Bad transfer complete packet type or format");
  if (Acknowledge(block, kPidTransferComplete) != 0)
    return steps.fail("E308 COM port error while waiting for transfer complete packet");
  if (!identificationMode) {
    block.reportStatus(WaypointsReadText(static_cast<std::int32_t>(waypoints.size()), total,
                                         block.tickMs() - startTick));
  }
  return 0;
}

int UploadWaypoints(access::AccessBlock& block, const TransferOptions& options,
                    const std::vector<core::Waypoint>& waypoints) {
  if (waypoints.empty()) return 0;
  GarminWorkArea& w = Work(block);
  if (w.capabilities[kWaypointTransfer] == 0) {
    ui::ShowError(block.messages(), "E406 No waypoint log protocol defined", kUploadWaypointsCaption);
    return -1;
  }
  const std::uint16_t type = w.capabilities[kWaypointType];
  TransferSteps steps(block, kUploadWaypointsCaption);
  const auto n = static_cast<std::int32_t>(waypoints.size());
  if (SendWord(block, kPidRecords, static_cast<std::uint16_t>(n)) != 0)
    return steps.fail("E400 COM port error while waiting for ack. packet");
  if (steps.expectAcknowledge(kPidRecords, "E400 Timeout while waiting for ack. packet",
                              "E400 COM port error while waiting for ack. packet",
                              "E401 Bad acknowledge packet type or format") != 0)
    return -1;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (block.abortRequested()) return steps.aborted();
    if (IsProgressRecord(i)) {
      block.reportStatus(SendingWaypointText(i, n));
      block.reportProgress(ui::Progress{i, n, -1});
    }
    EncodeWaypoint(waypoints[static_cast<std::size_t>(i - 1)], type, steps.outgoing());
    if (steps.send("E402 COM port error while waiting for ack. packet") != 0) return -1;
    if (options.progress) options.progress(SentWaypointNotification(i, n));
    if (steps.expectAcknowledge(kPidWaypoint, "E402 Timeout while waiting for ack. packet",
                                "E402 COM port error while waiting for ack. packet",
                                "E403 Bad acknowledge packet type or format") != 0)
      return -1;
  }
  block.reportStatus(WaypointsSentText(n));
  if (SendWord(block, kPidTransferComplete, kCommandTransferWaypoints) != 0)
    return steps.fail("E404 COM port error while waiting for ack. packet");
  if (steps.expectAcknowledge(kPidTransferComplete, "E404 Timeout while waiting for ack. packet",
                              "E404 COM port error while waiting for ack. packet",
                              "E405 Bad acknowledge packet type or format") != 0)
    return -1;
  if (options.powerOffAfterTransfer && options.powerOffAfterTransfer()) TurnOffPower(block);
  return 0;
}

}  // namespace logvane::protocols::garmin
