#include "protocols/flytec/TrackDownload.h"

#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <utility>

#include "core/PercentTemplate.h"
#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {
namespace {

constexpr std::size_t kReadChunk = 100;

void ShowStop(access::AccessBlock& block, std::string text, const char* caption) {
  ui::ShowError(block.messages(), std::move(text), caption);
}

void ShowWarning(access::AccessBlock& block, std::string text) {
  block.messages().showMessage(
      ui::Message{std::move(text), kTrackLogCaption, ui::Buttons::Ok, ui::Icon::Warning, 0});
}

bool Aborted(access::AccessBlock& block) {
  if (!block.abortRequested()) return false;
  block.reportStatus("Transfer aborted");
  return true;
}

}  // namespace

int ExchangeProductData(access::AccessBlock& block, FlytecProduct& product) {
  if (block.port.configure(kFlytecBaud) != 0) return -1;
  if (Aborted(block)) return -1;
  block.reportStatus("Requesting product information");
  if (block.port.writeText(ProductDataRequest()) != 0) {
    ShowStop(block, "E100 COM port write error", kProductCaption);
    return -1;
  }
  const std::uint32_t start = block.tickMs();
  ProductReplyParser parser;
  std::array<std::uint8_t, kReadChunk> buffer;
  for (bool done = false; !done;) {
    if (Aborted(block)) return -1;
    if (block.tickMs() - start > kProductTimeoutMs) {
      ShowStop(block, "E101 Serial number request timeout", kProductCaption);
      return -1;
    }
    const int n = block.port.readChunk(buffer);
    if (n < 0) {
      ShowStop(block, "E103 COM port read error", kProductCaption);
      return -1;
    }
    for (int i = 0; i < n && !done; ++i) {
      const std::uint8_t byte = buffer[static_cast<std::size_t>(i)];
      if (IsFlowControlByte(byte)) continue;
      const int r = parser.feed(byte);
      if (r < 0) {
        ShowStop(block, ProductReplyErrorText(r), kProductCaption);
        return -1;
      }
      done = r == 0;
    }
  }
  product.data = parser.data();
  block.reportStatus("Product data read");
  block.reportInstrument(product.data.productText);
  block.port.pause(kProductSettleMs);
  product.instrumentName = InstrumentNameFor(product.data.productText);
  product.nameAndSerial = NameAndSerial(product.instrumentName, product.data.serialNumber);
  return 0;
}

int RequestTrackList(access::AccessBlock& block, TrackList& list) {
  if (Aborted(block)) return -1;
  block.reportStatus("Requesting track list");
  list = TrackList{};
  if (block.port.writeText(TrackListRequest()) != 0) {
    ShowStop(block, "E500 COM port write error", kTrackListCaption);
    return -1;
  }
  TrackListParser parser(list);
  std::array<std::uint8_t, kReadChunk> buffer;
  std::uint32_t last = block.tickMs();
  for (;;) {
    if (Aborted(block)) return -1;
    const int n = block.port.readChunk(buffer);
    if (n < 0) {
      ShowStop(block, "E503 COM port read error", kTrackListCaption);
      return -1;
    }
    if (n == 0) {
      if (block.tickMs() - last >= kTrackListSilenceMs) break;
      continue;
    }
    last = block.tickMs();
    for (int i = 0; i < n; ++i) {
      const std::uint8_t byte = buffer[static_cast<std::size_t>(i)];
      if (IsFlowControlByte(byte)) continue;
      const int r = parser.feed(byte);
      if (r < 0) {
        ShowStop(block, TrackListErrorText(r), kTrackListCaption);
        return -1;
      }
    }
  }
  const int count = list.count();
  block.reportStatus(core::FormatPercentTemplate("% tracks in track list found", count));
  return count > 0 ? 0 : -1;
}

int ReadTrackText(access::AccessBlock& block, IgcTrackReceiver& receiver, const TrackReading& reading,
                  const IgcTrackReceiver::PointAdded& onPoint) {
  std::array<std::uint8_t, kReadChunk> buffer;
  std::uint32_t last = block.tickMs();
  for (;;) {
    if (Aborted(block)) return -1;
    const int n = reading.traced ? block.port.readChunk(buffer) : block.port.readChunkUntraced(buffer);
    if (n < 0) {
      ShowStop(block, "E203 COM port read error", kTrackLogCaption);
      return -1;
    }
    if (n == 0) {
      if (block.tickMs() - last >= reading.silenceMs) return 0;
      continue;
    }
    last = block.tickMs();
    const IgcFault fault = receiver.feed(
        std::string_view(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n)), onPoint);
    if (!reading.keepRawText) receiver.rawText().clear();
    if (fault.kind == IgcFault::Kind::NoMemory) {
      ui::ShowSystemError(block.messages(), IgcFaultText(fault), ENOMEM);
      return -1;
    }
    if (fault) {
      ShowStop(block, IgcFaultText(fault), reading.lineCaption);
      return -1;
    }
  }
}

int ReceiveTracks(access::AccessBlock& block, const TrackSelection& selection,
                  const TrackList& list, const BatchNotifiers& notifiers, ReceivedTracks& out) {
  std::optional<IgcTrackReceiver> receiverRoom;
  try {
    receiverRoom.emplace();
  } catch (const std::bad_alloc&) {
    ui::ShowSystemError(block.messages(), "E200 Track log memory allocation", ENOMEM);
    return -1;
  }
  IgcTrackReceiver& receiver = *receiverRoom;
  const std::size_t trackCount = selection.latestOnly ? 1 : selection.tracks.size();
  std::vector<core::TrackPoint> gathered;
  bool allSigned = true;
  ProgressAnchors anchors;

  const IgcTrackReceiver::PointAdded onPoint = [&](const core::TrackPoint& point,
                                                   std::int32_t count) {
    if (count == 1) {
      anchors.firstPointTime = point.time;
      anchors.firstPointTick = block.tickMs();
    }
    if (notifiers.position) notifiers.position(point);
    if (!IsProgressCount(count)) return;
    const std::int32_t remaining =
        selection.latestOnly
            ? 0
            : RemainingSeconds(anchors, count, point.time, block.tickMs() - anchors.firstPointTick);
    block.reportStatus(TrackPositionText(count, !selection.latestOnly, remaining));
    block.reportProgress(
        TrackProgress(anchors, count, point.time, !selection.latestOnly, remaining));
    if (count > 1 && notifiers.progress)
      notifiers.progress(core::FormatPercentTemplate("Progress %/?", count));
  };

  for (std::size_t i = 0; i < trackCount; ++i) {
    try {
      receiver.beginTrack();
    } catch (const std::bad_alloc&) {
      ui::ShowSystemError(block.messages(), "E201 Track log memory allocation", ENOMEM);
      return -1;
    }
    int written;
    anchors = ProgressAnchors{};
    // Every request is checked against the abort: once sent, the
    // instrument streams the whole track whatever the program does.
    if (Aborted(block)) return -1;
    if (selection.latestOnly) {
      block.reportStatus("Requesting track log");
      written = block.port.writeText(LatestTrackRequest());
    } else {
      const int number = selection.tracks[i];
      block.reportStatus(
          core::FormatPercentTemplate("Requesting track log %", static_cast<std::int32_t>(i + 1)));
      if (block.port.pause(kListedTrackPauseMs) && Aborted(block)) return -1;
      written = block.port.writeText(ListedTrackRequest(number));
      anchors.expectedDuration = list.durations[static_cast<std::size_t>(number)];
    }
    if (written != 0) {
      ShowStop(block, "E202 COM port write error", kTrackLogCaption);
      return -1;
    }

    if (ReadTrackText(block, receiver, {}, onPoint) != 0) return -1;

    IgcTrack& track = receiver.track();
    const auto count = static_cast<std::int32_t>(track.points.size());
    block.reportStatus(core::FormatPercentTemplate("% points received", count));
    if (count == 0) {
      ShowWarning(block, "No points detected");
      return -1;
    }
    if (track.loggerId.empty()) {
      ShowWarning(block, "Bad or missing A-record");
      return -1;
    }
    if (track.gRecords == 0) allSigned = false;
    out.rawIgc.startTime = track.startTime;
    out.igcManufacturer = track.manufacturer;
    out.frSerial = track.loggerId;
    try {
      if (MergeTrack(gathered, std::move(track.points)) != 0) {
        ShowWarning(block, "Overlapping track start/stop times");
        return -1;
      }
    } catch (const std::bad_alloc&) {
      ui::ShowSystemError(block.messages(), "E201 Track log memory allocation", ENOMEM);
      return -1;
    }
  }
  if (trackCount > 1) {
    block.reportStatus(core::FormatPercentTemplate("% points received",
                                                   static_cast<std::int32_t>(gathered.size())));
  }
  out.points = std::move(gathered);
  out.rawIgc.text = std::move(receiver.rawText());
  if (!allSigned) {
    ShowWarning(block, "No G-records found");
    return 0;
  }
  return 1;
}

void RunFlytecTrackDownload(access::AccessBlock& block, const FlytecDownloadOptions& options) {
  FlytecProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  if (options.identifyPilot) {
    if (options.identifyPilot(block) != 0) return block.complete(-1);
    if (block.instrumentCompetitionPilotNumber < 0) block.instrumentCompetitionPilotNumber = -1;
    if (block.instrumentCivlPilotNumber < 0) block.instrumentCivlPilotNumber = -1;
  }

  TrackSelection selection;
  TrackList list;
  if (UsesTrackList(product.data.modelName, product.data.softwareVersion)) {
    if (RequestTrackList(block, list) != 0) return block.complete(-1);
    if (Aborted(block)) return block.complete(-1);  // the list is not shown after an abort
    TrackListForm form(list, block.portName, product.instrumentName);
    const int chosen =
        form.result(options.chooser ? options.chooser(form) : ConfirmAsOpened(form));
    if (chosen < 1 || chosen > kTrackListSize) return block.complete(-1);
    selection.latestOnly = false;
    selection.tracks = form.chosenTracks();
  }

  ReceivedTracks received;
  const int result = ReceiveTracks(block, selection, list, options.notifiers, received);
  if (result < 0) return block.complete(-1);

  core::TrackLog log;
  core::TrackLogSource& source = log.source;
  core::AssignCut(source.productText, product.data.productText, core::kProductTextMax);
  core::AssignCut(source.igcManufacturer, received.igcManufacturer, core::kIgcManufacturerMax);
  core::AssignCut(source.frSerial, received.frSerial, core::kFrSerialMax);
  core::AssignCut(source.instrumentName, product.instrumentName, core::kInstrumentNameMax);
  core::AssignCut(source.nameAndSerial, product.nameAndSerial, core::kNameAndSerialMax);
  source.sourceKind = 5;
  source.hasPressureAltitude = true;
  source.protocol = core::ProtocolType::FlytecIq;
  log.points = std::move(received.points);
  log.rawIgc = std::move(received.rawIgc);
  block.count = log.count();
  block.data = std::move(log);
  block.complete(result, 0, 5);
}

void RegisterFlytecTrackDownload(access::DispatchTable& table, FlytecDownloadOptions options) {
  table.set(access::AccessType::DownloadTrackLog, core::ProtocolType::FlytecIq,
            [options = std::move(options)](access::AccessBlock& block) {
              RunFlytecTrackDownload(block, options);
            });
}

}  // namespace logvane::protocols::flytec
