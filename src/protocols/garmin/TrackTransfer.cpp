// The track log transfers: the download (A300, A301, A302) and waypoints
// sent as one track log.

#include <cerrno>
#include <new>

#include "protocols/garmin/Capabilities.h"
#include "protocols/garmin/Link.h"
#include "protocols/garmin/Progress.h"
#include "protocols/garmin/TrackRecords.h"
#include "protocols/garmin/TransferSteps.h"
#include "protocols/garmin/Transfers.h"

namespace logvane::protocols::garmin {
namespace {

bool Wants(const std::function<bool()>& rule) { return rule && rule(); }

}  // namespace

int DownloadTrackLog(access::AccessBlock& block, const TransferOptions& options,
                     std::vector<core::TrackPoint>& points) {
  GarminWorkArea& w = Work(block);
  const std::uint16_t protocol = w.capabilities[kTrackLogTransfer];
  const std::uint16_t type = w.capabilities[kTrackPointType];
  if (protocol == 0) {
    ui::ShowError(block.messages(), "E212 No track log protocol defined", kTrackLogCaption);
    return -1;
  }
  TransferSteps steps(block, kTrackLogCaption);
  block.reportStatus("Requesting track log download");
  if (SendCommand(block, kCommandTransferTrackLog) != 0)
    return steps.fail("E200 COM port error while waiting for data packet");
  if (steps.expectAcknowledge(kPidCommand, "E200 Timeout while waiting for data packet",
                              "E200 COM port error while waiting for data packet",
                              "E201 Bad acknowledge packet type or format") != 0)
    return -1;
  if (steps.receive("E202 Timeout while waiting for record count packet",
                    "E202 COM port error while waiting for count packet") != 0)
    return -1;
  const Packet& in = steps.incoming();
  if (in.id != kPidRecords || in.size < 2) return steps.fail("E203 Bad record count packet");
  const std::int32_t total = GetU16(in.bytes(), 0);
  if (Acknowledge(block, kPidRecords) != 0)
    return steps.fail("E205 COM port error while waiting for log data packet");

  points.clear();
  try {
    points.reserve(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    ui::ShowSystemError(block.messages(), "E204 Track log memory allocation", ENOMEM);
    AbortTransfer(block);
    return -1;
  }
  block.progress = access::ProgressAnchors{};
  block.progress.expectedRecords = total;
  block.progress.startTick = block.tickMs();

  for (std::int32_t record = 1; record <= total; ++record) {
    if (block.abortRequested()) return steps.aborted();
    const int r = ReceivePacket(block);
    if (block.abortRequested()) return steps.aborted();
    if (r == kReceiveTimeout) return steps.fail("E205 Timeout while waiting for log data packet");
    if (r != 0) return steps.fail("E205 COM port error while waiting for log data packet");
    if (in.id == kPidTrackPoint) {
      core::TrackPoint point;
      if (DecodeTrackPoint(in, type, point) != 0)
        return steps.fail("E206 Packet type/length mismatch");
      if (points.empty()) point.flags |= core::kSegmentStartFlag;
      points.push_back(point);
      if (options.position) options.position(point);
      if (Acknowledge(block, kPidTrackPoint) != 0)
        return steps.fail("E205 COM port error while waiting for log data packet");
    } else if (in.id == kPidTrackHeader) {
      if (protocol == 300) return steps.fail("E208 Packet type/protocol mismatch");
      if (Acknowledge(block, kPidTrackHeader) != 0)
        return steps.fail("E205 COM port error while waiting for log data packet");
    } else {
      return steps.fail("E209 Bad data packet");
    }
    if (IsProgressRecord(record)) {
      const std::int32_t remaining =
          access::EstimateRemainingSeconds(block.progress, points, block.tickMs());
      block.reportStatus(TrackPositionText(record, total, remaining));
      block.reportProgress(ui::Progress{record, total, remaining});
      if (options.progress) options.progress(ProgressNotification(record, total));
    }
  }

  if (steps.receive("E211 Timeout while waiting for transfer complete packet",
                    "E211 COM port error while waiting for transfer complete packet") != 0)
    return -1;
  if (in.id != kPidTransferComplete || in.size < 2)
    return steps.fail("E210 Bad transfer complete packet type or format");
  if (Acknowledge(block, kPidTransferComplete) != 0)
    return steps.fail("E211 COM port error while waiting for transfer complete packet");
  block.reportStatus(TrackPositionsReadText(static_cast<std::int32_t>(points.size()),
                                            block.tickMs() - block.progress.startTick));
  if (Wants(options.powerOffAfterTransfer)) TurnOffPower(block);
  return 0;
}

int UploadTrackLog(access::AccessBlock& block, const TransferOptions& options,
                   const std::vector<core::Waypoint>& waypoints, std::int32_t ctr,
                   std::string_view trackName) {
  if (waypoints.empty()) return 0;
  const char* caption = ctr != 0 ? kUploadCtrCaption : kUploadTrackCaption;
  GarminWorkArea& w = Work(block);
  const std::uint16_t protocol = w.capabilities[kTrackLogTransfer];
  if (protocol == 0) {
    ui::ShowError(block.messages(), "E508 No track log protocol defined", caption);
    return -1;
  }
  TransferSteps steps(block, caption);
  const auto n = static_cast<std::int32_t>(waypoints.size());
  // A301 and A302 announce room for the header; only A301 sends one (D310).
  const std::int32_t records = protocol == 300 ? n : n + 1;
  if (SendWord(block, kPidRecords, static_cast<std::uint16_t>(records)) != 0)
    return steps.fail("E500 COM port error while waiting for ack. packet");
  if (steps.expectAcknowledge(kPidRecords, "E500 Timeout while waiting for ack. packet",
                              "E500 COM port error while waiting for ack. packet",
                              "E501 Bad acknowledge packet type or format") != 0)
    return -1;
  if (protocol == 301) {
    EncodeTrackHeader(trackName.empty() ? std::string_view(waypoints.front().id) : trackName,
                      steps.outgoing());
    if (steps.send("E502 COM port error while waiting for ack. packet") != 0) return -1;
    if (steps.expectAcknowledge(kPidTrackHeader, "E502 Timeout while waiting for ack. packet",
                                "E502 COM port error while waiting for ack. packet",
                                "E503 Bad acknowledge packet type or format") != 0)
      return -1;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    if (block.abortRequested()) return steps.aborted();
    if (IsProgressRecord(i)) {
      block.reportStatus(SendingPointText(ctr, i, n));
      block.reportProgress(ui::Progress{i, n, -1});
    }
    const core::Waypoint& wp = waypoints[static_cast<std::size_t>(i - 1)];
    EncodeTrackPosition(wp.latitude, wp.longitude, protocol, steps.outgoing());
    if (steps.send("E504 COM port error while waiting for ack. packet") != 0) return -1;
    if (steps.expectAcknowledge(kPidTrackPoint, "E504 Timeout while waiting for ack. packet",
                                "E504 COM port error while waiting for ack. packet",
                                "E505 Bad acknowledge packet type or format") != 0)
      return -1;
  }
  block.reportStatus(PointsSentText(ctr, n));
  if (SendWord(block, kPidTransferComplete, kCommandTransferTrackLog) != 0)
    return steps.fail("E506 COM port error while waiting for ack. packet");
  if (steps.expectAcknowledge(kPidTransferComplete, "E506 Timeout while waiting for ack. packet",
                              "E506 COM port error while waiting for ack. packet",
                              "E507 Bad acknowledge packet type or format") != 0)
    return -1;
  if (Wants(options.powerOffAfterTrackUpload)) TurnOffPower(block);
  return 0;
}

}  // namespace logvane::protocols::garmin
