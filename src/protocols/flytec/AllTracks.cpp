#include "protocols/flytec/AllTracks.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/FlightStatistics.h"
#include "core/PercentTemplate.h"
#include "core/SpeedFilter.h"
#include "formats/kml/GoogleEarthFile.h"
#include "protocols/flytec/Progress.h"
#include "protocols/flytec/Sentences.h"
#include "protocols/flytec/TrackDownload.h"

namespace logvane::protocols::flytec {
namespace {

constexpr std::size_t kAllTracksPointRoom = 1000;

// A text of the form "... % of % ..." for track i (0-based) of n, with an
// optional third number.
std::string OfText(const char* form, std::size_t i, std::size_t n, std::int32_t third = 0) {
  return core::FormatPercentTemplate(form, static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(n), third);
}

// Reads one chosen track into the receiver; 0, or -1 after the report.
int ReadChosenTrack(access::AccessBlock& block, IgcTrackReceiver& receiver, int number, std::uint32_t duration,
                    std::size_t i, std::size_t n) {
  if (block.abortRequested()) {
    block.reportStatus("Transfer aborted");
    return -1;
  }
  block.reportStatus(OfText("Reading track log % of %", i, n));
  if (block.port.writeText(ListedTrackRequest(number)) != 0) {
    ui::ShowError(block.messages(), "E202 COM port write error", kTrackLogCaption);
    return -1;
  }
  receiver.beginTrack();
  receiver.track().points.reserve(kAllTracksPointRoom);
  ProgressAnchors anchors;
  anchors.expectedDuration = duration;
  const IgcTrackReceiver::PointAdded onPoint = [&](const core::TrackPoint& point, std::int32_t count) {
    if (count == 1) {
      anchors.firstPointTime = point.time;
      anchors.firstPointTick = block.tickMs();
    }
    if (!IsProgressCount(count)) return;
    block.reportStatus(OfText("Reading track log % of %   (%)", i, n, count));
    const std::int32_t remaining =
        RemainingSeconds(anchors, count, point.time, block.tickMs() - anchors.firstPointTick);
    block.reportProgress(TrackProgress(anchors, count, point.time, true, remaining));
  };
  const TrackReading reading{kAllTracksSilenceMs, kAllTracksCaption, false, false};
  return ReadTrackText(block, receiver, reading, onPoint);
}

}  // namespace

void RunFlytecAllTracks(access::AccessBlock& block, const AllTracksOptions& options) {
  formats::KmlTextBuffer folders;
  std::optional<IgcTrackReceiver> receiver;
  try {
    receiver.emplace();
  } catch (const std::bad_alloc&) {
    ui::ShowError(block.messages(), "Memory allocation error", kAllTracksCaption);
    return block.complete(-1);
  }

  FlytecProduct product;
  if (ExchangeProductData(block, product) != 0) return block.complete(-1);
  TrackList list;
  if (RequestTrackList(block, list) != 0) return block.complete(-1);
  if (block.abortRequested()) return block.complete(-1);
  TrackListForm form(list, block.portName, product.instrumentName);
  const int chosen = form.result(options.chooser ? options.chooser(form) : ConfirmAsOpened(form));
  if (chosen < 1 || chosen > kTrackListSize) return block.complete(-1);
  const std::vector<int> tracks = form.chosenTracks();

  formats::kml::KmlFolderContext context = options.folderContext ? options.folderContext()
                                                                 : formats::kml::KmlFolderContext{};
  std::string productText = product.data.productText.substr(0, core::kProductTextMax);
  context.productText = productText;
  const bool filter = options.speedFilter && options.speedFilter();
  const core::GpsTime now = options.now ? options.now() : analysis::kNoDownloadTime;

  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const int number = tracks[i];
    if (ReadChosenTrack(block, *receiver, number, list.durations[static_cast<std::size_t>(number)], i,
                        tracks.size()) != 0)
      return block.complete(-1);
    IgcTrack& track = receiver->track();
    if (static_cast<std::int32_t>(track.points.size()) < kAllTracksMinPoints) continue;
    if (filter) {
      const std::int32_t kept = core::SpeedAnalysisFilter(track.points);
      track.points.resize(static_cast<std::size_t>(kept));
      if (kept < kAllTracksMinPoints) continue;
    }
    block.reportStatus(OfText("Analysing track log % of %", i, tracks.size()));
    analysis::FlightStatistics record;
    record.points = std::move(track.points);
    record.downloaded = now;
    record.fromInstrument = track.gRecords > 0;
    record.timesAreUtc = true;
    record.hasPressureAltitude = true;
    if (formats::kml::AppendAnalysedTrackFolder(block.messages(), record, context, nullptr, folders) != 0)
      return block.complete(-1);
    if (block.abortRequested()) {
      block.reportStatus("Transfer aborted");
      return block.complete(-1);
    }
  }

  block.reportStatus("Downloading completed");
  std::string path;
  if (options.saveFile && options.saveFile(block.messages(), folders.text(), path) == 0)
    block.reportInstrument(path);
  block.complete(-1);
}

void RegisterFlytecAllTracks(access::DispatchTable& table, AllTracksOptions options) {
  table.set(access::AccessType::DownloadTrackLog, core::ProtocolType::FlytecIqSeveralTracks,
            [options = std::move(options)](access::AccessBlock& block) { RunFlytecAllTracks(block, options); });
}

}  // namespace logvane::protocols::flytec
