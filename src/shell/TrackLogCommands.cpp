#include "shell/TrackLogCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/Geodesy.h"
#include "core/TrackOrder.h"
#include "shell/Files.h"

namespace logvane::shell {

namespace {

using access::AccessType;
using access::ProtocolType;

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;

constexpr char kDownloadCaption[] = "Download track log";
constexpr char kSaveCaption[] = "Save track log";
constexpr char kCopyCaption[] = "Copy track to clip board";

struct DownloadItem {
  int id;
  ProtocolType protocol;
  std::uint32_t baud;
};

constexpr DownloadItem kDownloads[] = {
    {cmd::kReadGarmin, ProtocolType::GarminSerial, 0},
    {cmd::kReadGarminUsb, ProtocolType::GarminUsb, 0},
    {cmd::kReadIqCompeo, ProtocolType::FlytecIq, 0},
    {cmd::kReadAllIqTracks, ProtocolType::FlytecIqSeveralTracks, 0},
    {cmd::kReadFlytec, ProtocolType::FlytecIq, 0},
    {cmd::kReadAllFlytecTracks, ProtocolType::FlytecIqSeveralTracks, 0},
    {cmd::kReadXcTrainerMxp, ProtocolType::XcTrainerMxp, 57600},
    {cmd::kReadXcTrainer, ProtocolType::XcTrainer, 0},
    {cmd::kReadTopNavPwc, ProtocolType::TopNavPwc2002, 57600},
    {cmd::kReadTopNavigator, ProtocolType::TopNavigator, 0},
    {cmd::kReadLogIt57600, ProtocolType::LogIt, 57600},
    {cmd::kReadLogIt38400, ProtocolType::LogIt, 38400},
    {cmd::kReadLogIt19200, ProtocolType::LogIt, 19200},
    {cmd::kReadTracklogger, ProtocolType::LogIt, 115200},
    {cmd::kReadMlr, ProtocolType::Mlr, 0},
    {cmd::kReadLeonardo, ProtocolType::Mlr, 0},
    {cmd::kReadGraviterAll, ProtocolType::Graviter, 0},
    {cmd::kReadGraviterLast, ProtocolType::Graviter, 0},
    {cmd::kReadMagellan, ProtocolType::Magellan, 0},
    {cmd::kReadFlymaster, ProtocolType::Flymaster, 0},
    {cmd::kReadDsx, ProtocolType::Dsx, 0},
    {cmd::kReadMtk, ProtocolType::Mtk, 0},
    {cmd::kReadIqBasic, ProtocolType::IqBasic, 0},
};

bool DownloadsTrackLogs(ProtocolType protocol) {
  const auto p = static_cast<int>(protocol);
  return (p >= 0 && p <= 13) || p == 15 || p == 16;
}

std::string PositionsWrittenText(std::size_t count) {
  return std::to_string(count) + " positions written";
}

// The new points and source fields a download hands over: a whole
// TrackLog (the routine filled its source fields) or the points alone.
struct Delivered {
  std::vector<core::TrackPoint> points;
  std::optional<core::TrackLog> log;
};

Delivered TakeDelivered(access::AccessData& data) {
  Delivered delivered;
  if (auto* log = std::any_cast<core::TrackLog>(&data)) {
    delivered.points = std::move(log->points);
    delivered.log = std::move(*log);
  } else if (auto* points = std::any_cast<std::vector<core::TrackPoint>>(&data)) {
    delivered.points = std::move(*points);
  }
  data.reset();
  return delivered;
}

}  // namespace

// --- CommandContext ---

bool CommandContext::batchWithExit() const {
  const auto& job = shell.state().batchJob;
  return job.has_value() && job->exitWhenDone;
}

core::PartOptions CommandContext::partOptions() const {
  core::PartOptions options;
  options.trackGapTime = shell.state().settings.number(SettingId::TrackGapTime);
  const auto& job = shell.state().batchJob;
  options.noSplit = job.has_value() && job->noSplit;
  options.chooser = dialogs.splitLog;
  return options;
}

std::vector<std::int32_t> CommandContext::selectedRows() {
  std::vector<std::int32_t> rows;
  for (int row = shell.lists().nextSelectedRow(-1); row >= 0; row = shell.lists().nextSelectedRow(row)) {
    rows.push_back(row);
  }
  return rows;
}

void CommandContext::postCompletion(int first, int second) const {
  if (completionMessage) completionMessage(first, second);
}

// --- Texts ---

std::string ClipboardLine(const core::TrackPoint& point, double speedKmh) {
  core::CalendarTime utc;
  core::GpsTimeToCalendar(point.time, utc);
  const std::int64_t altitude = point.gpsAltitude;
  const std::int64_t magnitude = altitude < 0 ? -altitude : altitude;
  char line[160];
  std::snprintf(line, sizeof line, "%4d-%02d-%02d, %02d:%02d:%02d, %.6f, %.6f, %c%lld.%lld, %.1f\r\n",
                utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second,
                point.latitude * kSemicircleToDegrees, point.longitude * kSemicircleToDegrees,
                altitude < 0 ? '-' : ' ', static_cast<long long>(magnitude / 10),
                static_cast<long long>(magnitude % 10), speedKmh);
  return line;
}

std::string TrackClipboardText(std::span<const core::TrackPoint> points) {
  std::string text;
  text.reserve(points.size() * 80 + 1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double speed =
        core::WindowSpeedAndClimb(points.data(), static_cast<std::int32_t>(i)).speedKmh;
    text += ClipboardLine(points[i], speed);
  }
  return text;
}

std::string PositionsReadText(std::int32_t count, std::int32_t logClass) {
  return std::to_string(count) +
         (logClass == 7 ? " positions read  (Signature OK)" : " positions read  (Bad/missing signature)");
}

// --- Files ---

void InstallReadTrackLog(core::TrackLog& log, std::vector<core::TrackPoint> points,
                         const TrackFileRead& read) {
  core::ClearTrackLog(log);
  if (read.installSource) read.installSource(log);
  log.points = std::move(points);
  log.source.logClass = read.logClass;
  log.source.timesAreUtc = read.timesAreUtc;
  log.source.hasPressureAltitude = read.hasPressureAltitude.value_or(false);
  log.source.sourceKind = 0;
  log.source.productText.clear();
  log.source.downloadTime = core::CurrentUtcCalendar();
}

// --- Commands ---

void TrackLogCommands::registerCommands() {
  Shell& shell = context_.shell;
  for (const DownloadItem& item : kDownloads) {
    shell.setCommand(item.id, [this, item] { downloadTrackLog(item.protocol, item.baud); });
  }
  shell.setCommand(cmd::kEraseLogIt, [this] { eraseTrackLog(ProtocolType::LogIt); });
  shell.setCommand(cmd::kEraseMtk, [this] { eraseTrackLog(ProtocolType::Mtk); });
  shell.setCommand(cmd::kWriteLogItName, [this] { writeOwnerName(ProtocolType::LogIt); });
  shell.setCommand(cmd::kReadLogItData, [this] { readLogItData(ProtocolType::LogIt); });
  shell.setCommand(cmd::kSaveLogAs, [this] { saveTrackLogAs(); });
  shell.setCommand(cmd::kOpenLog, [this] { openTrackLogFile(); });
  shell.setCommand(cmd::kCopyTrack, [this] { copyTrackToClipboard(); });
}

int TrackLogCommands::downloadTrackLog(ProtocolType protocol, std::uint32_t baudRate) {
  ProgramState& state = context_.state();
  ui::Ui& ui = context_.ui();
  if (state.busy) {
    ShowBusy(ui, kDownloadCaption);
    return -1;
  }
  if (!DownloadsTrackLogs(protocol)) return -1;
  access::AccessRequest request;
  request.accessType = AccessType::DownloadTrackLog;
  request.protocolType = protocol;
  request.portName = state.settings.text(SettingId::PortName);
  request.requestedBaudRate = baudRate;
  request.completion = [this](access::AccessResult result) { onTrackLogDownloaded(std::move(result)); };
  // An access that cannot start asks nothing and clears nothing.
  if (context_.shell.access().checkRequest(request) != 0) return -1;

  if (!ConfirmUnsavedTrackLog(ui, state.trackLog)) return -1;
  core::ClearTrackLog(state.trackLog);
  if (!context_.batchWithExit()) context_.shell.lists().showView(ViewMode::TrackLog, true);
  return context_.shell.startAccess(std::move(request));
}

void TrackLogCommands::onTrackLogDownloaded(access::AccessResult result) {
  ProgramState& state = context_.state();
  int success = 0;
  if (result.result < 0) {
    context_.shell.access().setLastAccessFailed(true);
  } else if (!state.busy) {
    // Aborted meanwhile: the data is stale and goes with the result.
    result.data.reset();
  } else {
    Delivered delivered = TakeDelivered(result.data);
    core::TrackLog& log = state.trackLog;
    const std::int32_t kind = result.kind;
    const core::SourceKindTraits traits = core::SourceKindTraitsFor(kind, result.result);
    core::RawIgcBuffer rawIgc;
    core::RawTopNavLog rawTopNav;
    bool pressureFromProtocol = false;
    if (delivered.log) {
      core::TrackLogSource& from = delivered.log->source;
      log.source.productText = std::move(from.productText);
      log.source.instrumentName = std::move(from.instrumentName);
      if (traits.keepsRawIgc) {
        // An instrument that delivers IGC text names its recorder.
        log.source.igcManufacturer = std::move(from.igcManufacturer);
        if (!from.frSerial.empty()) log.source.frSerial = std::move(from.frSerial);
      }
      log.source.nameAndSerial = std::move(from.nameAndSerial);
      log.source.protocol = from.protocol;
      pressureFromProtocol = from.hasPressureAltitude;
      if (traits.keepsRawIgc) rawIgc = std::move(delivered.log->rawIgc);
      if (traits.keepsRawTopNav) rawTopNav = std::move(delivered.log->rawTopNav);
    }
    log.points = std::move(delivered.points);
    log.rawIgc = std::move(rawIgc);
    log.rawTopNav = std::move(rawTopNav);
    log.saved = false;

    const core::BackwardPoints backward = core::CountBackwardPoints(log.points);
    if (backward.count != 0) {
      context_.ui().showMessage({core::BackwardPointsWarningText(backward.firstIndex),
                                 core::kAnalyzeTrackCaption, ui::Buttons::Ok, ui::Icon::Warning, 0});
    }
    log.source.sourceKind = kind;
    log.source.logClass = traits.logClass;
    log.source.timesAreUtc = traits.timesAreUtc;
    log.source.hasPressureAltitude = kind == 3 ? pressureFromProtocol : traits.hasPressureAltitude;
    log.source.downloadTime = core::CurrentUtcCalendar();
    success = 1;
  }
  // The busy flag goes before the view is shown: showing a view is refused
  // while busy.
  state.busy = false;
  if (success == 1 && !context_.batchWithExit()) {
    context_.shell.lists().showView(ViewMode::TrackLog, true);
  }
  if (context_.batchRun()) {
    context_.postCompletion(1, success);
  } else if (state.competitionMode) {
    context_.postCompletion(2, success);
  }
}

void TrackLogCommands::eraseTrackLog(ProtocolType protocol) {
  ui::Ui& ui = context_.ui();
  if (context_.state().busy) {
    ShowBusy(ui, "Erase track log");
    return;
  }
  const ui::Answer answer = ui.showMessage(
      {"Are you sure ?", "Erase Track Log", ui::Buttons::OkCancel, ui::Icon::Question, 1});
  if (answer != ui::Answer::Ok) return;
  if (protocol != ProtocolType::LogIt && protocol != ProtocolType::Mtk) return;
  access::AccessRequest request;
  request.accessType = AccessType::EraseTrackLog;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.status = context_.shell.statusLineClearingBusy();
  request.instrument = [](std::string_view) {};
  context_.shell.startAccess(std::move(request));
}

void TrackLogCommands::writeOwnerName(ProtocolType protocol) {
  ui::Ui& ui = context_.ui();
  if (context_.state().busy) {
    ShowBusy(ui, "Write owner name");
    return;
  }
  if (!context_.dialogs.ownerName) {
    ui::ShowError(ui, "The owner name dialog is not yet supported", "Write owner name");
    return;
  }
  const std::optional<std::string> name = context_.dialogs.ownerName();
  if (!name) return;
  access::AccessRequest request;
  request.accessType = AccessType::WritePilotData;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.status = context_.shell.statusLineClearingBusy();
  request.data = name->substr(0, kOwnerNameMax);
  request.count = 1;
  context_.shell.startAccess(std::move(request));
}

void TrackLogCommands::readLogItData(ProtocolType protocol) {
  if (context_.state().busy) {
    ShowBusy(context_.ui(), "Read product data");
    return;
  }
  access::AccessRequest request;
  request.accessType = AccessType::ReadInstrumentData;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  // The routine ends the busy time when it is done: it completes, and the
  // completion only clears the flag.
  request.completion = [this](access::AccessResult) { context_.state().busy = false; };
  context_.shell.startAccess(std::move(request));
}

std::optional<std::vector<core::TrackPoint>> CollectForCommand(CommandContext& context, const char* caption,
                                                               bool askOnSinglePoint) {
  ui::Ui& ui = context.ui();
  const std::vector<std::int32_t> rows = context.selectedRows();
  core::CollectedPoints collected =
      core::CollectSelectedPoints(context.state().trackLog.points, rows, context.partOptions());
  if (collected.result < 0) {
    ui::ShowSystemError(ui, core::kTrackLogMemoryAllocationText, ENOMEM);
    return std::nullopt;
  }
  if (collected.result == 0) {
    ui::ShowError(ui, "No position(s) selected", caption);
    return std::nullopt;
  }
  if (askOnSinglePoint && collected.result == 1) {
    const ui::Answer answer = ui.showMessage(
        {"Only one position selected", caption, ui::Buttons::OkCancel, ui::Icon::Warning, 1});
    if (answer != ui::Answer::Ok) return std::nullopt;
  }
  collected.points.resize(static_cast<std::size_t>(collected.result));
  return std::move(collected.points);
}

void TrackLogCommands::saveTopNavLog(const std::string& path) {
  ui::Ui& ui = context_.ui();
  core::TrackLog& log = context_.state().trackLog;
  if (log.rawTopNav.bytes.empty()) {
    ui::ShowError(ui, "No TopNav log downloaded", kSaveCaption);
    return;
  }
  OutputFile file;
  if (CreateNewFile(ui, path, file) != 0) return;
  const auto& bytes = log.rawTopNav.bytes;
  int error = file.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (error == 0) error = file.commit();
  if (error != 0) {
    ui::ShowSystemError(ui, "File write error", error);
    return;
  }
  log.saved = true;
}

void TrackLogCommands::saveTrackLogAs() {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  const std::optional<FormatChoice> choice = RunFormatDialog(ui, state.settings, FormatDialog::SaveTrackLog);
  if (!choice) return;
  const auto format = static_cast<TrackFormat>(choice->format->format);
  if (format == TrackFormat::TopNavigator) {
    saveTopNavLog(choice->path);
    return;
  }
  const TrackFileWriter* writer = context_.formats.trackWriter(format);
  if (writer == nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(choice->format->name), kSaveCaption);
    return;
  }
  if (context_.shell.lists().viewCheck(kSaveCaption, ViewMode::TrackLog) != 0) return;
  if (state.trackLog.points.empty()) return;
  std::optional<std::vector<core::TrackPoint>> points = CollectForCommand(context_, kSaveCaption, true);
  if (!points) return;

  OutputFile file;
  int written = -1;
  if (CreateNewFile(ui, choice->path, file) == 0) {
    std::string text;
    if ((*writer)(ui, {*points, &state.trackLog.source}, text) == 0) {
      int error = file.write(text);
      if (error == 0) error = file.commit();
      if (error == 0) {
        written = 0;
      } else {
        ui::ShowSystemError(ui, "File write error", error);
      }
    }
  }
  if (written != 0) {
    file.discard();
    ui.setStatusText("");
    ui.setInstrumentText("");
    return;
  }
  ui.setStatusText(PositionsWrittenText(points->size()));
  ui.setInstrumentText(choice->path);
  if (!context_.batchRun()) ui::ShowInformation(ui, "File written", kSaveCaption);
  state.trackLog.saved = true;
}

void TrackLogCommands::openTrackLogFile() {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  if (state.busy) {
    ShowBusy(ui, "Read track log file");
    return;
  }
  const std::optional<FormatChoice> choice = RunFormatDialog(ui, state.settings, FormatDialog::OpenTrackLog);
  if (!choice) return;
  state.trackLog.source.productText.clear();
  const auto format = static_cast<TrackFormat>(choice->format->format);
  const TrackFileReader* reader = context_.formats.trackReader(format);
  if (reader == nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(choice->format->name), core::kReadTrackLogCaption);
    return;
  }
  std::string text;
  if (formats::ReadWholeFile(ui, choice->path, kTrackLogFileTexts, text) != 0) return;

  TrackFileRead read;
  const std::int32_t count = (*reader)(ui, text, read);
  text = std::string();
  if (format == TrackFormat::Igc) read.hasPressureAltitude = true;
  ui.setInstrumentText(choice->path);
  ListViews& lists = context_.shell.lists();
  if (count <= 0 || read.points.empty()) {
    ui.setStatusText("No positions found");
    lists.showView(ViewMode::TrackLog, true);
    return;
  }

  std::vector<core::TrackPoint> points = std::move(read.points);
  const core::BackwardPoints backward = core::CountBackwardPoints(points);
  if (backward.count != 0) {
    const ui::Answer answer =
        ui.showMessage({core::BackwardPositionsQuestionText(backward.firstIndex), core::kReadTrackLogCaption,
                        ui::Buttons::YesNoCancel, ui::Icon::Question, 0});
    if (answer == ui::Answer::Yes) {
      points.resize(static_cast<std::size_t>(core::RemoveBackwardPoints(points)));
      read.logClass = 0;
    } else if (answer != ui::Answer::No) {
      ui.setStatusText("Operation aborted");
      lists.showView(ViewMode::TrackLog, true);
      return;
    }
  }

  core::TrackLog& log = state.trackLog;
  if (!log.points.empty()) {
    NewTrackLogChoice decision = NewTrackLogChoice::Cancel;
    if (context_.dialogs.newTrackLog) {
      decision = context_.dialogs.newTrackLog(
          {core::TrackSpanFieldTexts(log.points), core::TrackSpanFieldTexts(points)});
    }
    if (decision == NewTrackLogChoice::Cancel) return;
    if (decision == NewTrackLogChoice::Append) {
      core::JoinedTrack joined =
          core::JoinTracks(log.points, points, read.hasPressureAltitude.value_or(false));
      if (joined.status == core::AppendStatus::Overlaps) {
        ui::ShowError(ui, core::kTrackOverlapsText, core::kAppendTrackCaption);
        return;
      }
      if (joined.status == core::AppendStatus::OutOfMemory) {
        ui::ShowSystemError(ui, core::kTrackLogMemoryAllocationText, ENOMEM);
        return;
      }
      points = std::move(joined.points);
      read.logClass = joined.logClass;
      read.timesAreUtc = joined.timesAreUtc;
      read.hasPressureAltitude = joined.hasPressureAltitude;
    }
  }
  const auto installed = static_cast<std::int32_t>(points.size());
  InstallReadTrackLog(log, std::move(points), read);
  ui.setStatusText(PositionsReadText(installed, log.source.logClass));
  lists.showView(ViewMode::TrackLog, true);
}

void TrackLogCommands::copyTrackToClipboard() {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kCopyCaption, ViewMode::TrackLog) != 0) return;
  if (context_.state().trackLog.points.empty()) return;
  std::optional<std::vector<core::TrackPoint>> points = CollectForCommand(context_, kCopyCaption, false);
  if (!points) return;
  std::string text;
  try {
    text = TrackClipboardText(*points);
  } catch (const std::bad_alloc&) {
    ui::ShowError(ui, "Failed to allocate memory for clipboard", kCopyCaption);
    return;
  }
  if (!ui.setClipboardText(text)) ui::ShowError(ui, "Failed to copy data to clipboard", kCopyCaption);
}

}  // namespace logvane::shell
