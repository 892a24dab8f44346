#include "shell/BatchRun.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <utility>

#include "access/AccessManager.h"
#include "core/TrackParts.h"
#include "formats/igc/IgcWriter.h"
#include "platform/PortEnumeration.h"
#include "protocols/flytec/TrackDownload.h"
#include "protocols/garmin/Routines.h"
#include "shell/BatchSave.h"
#include "shell/PortDialog.h"
#include "shell/ProgramCommands.h"

namespace logvane::shell {

namespace {

using access::AccessType;
using access::ProtocolType;
using namespace cmdline;

constexpr char kDownloadTrackLogCaption[] = "Download track log";
constexpr char kDownloadWaypointsCaption[] = "Download waypoints";
constexpr char kParseCaption[] = "Parsing command line";
constexpr char kReadingCaption[] = "Reading waypoint file";

std::string GpsName(std::int32_t code) {
  const GpsCodeInfo* info = FindGpsCode(code);
  return info != nullptr ? std::string(info->name) : "GPS " + std::to_string(code);
}

bool FromInstrument(std::int32_t logClass) { return (logClass >= 1 && logClass <= 8) || logClass == 10; }

}  // namespace

// --- Dialog placement and the batch message box ---

ScreenPoint PlaceDialog(int x, int y, int width, int captionHeight, int screenWidth, int screenHeight) {
  ScreenPoint point{x, y};
  if (point.x + width < 7) point.x = 7 - width;
  if (point.x > screenWidth - 5) point.x = screenWidth - 5;
  if (point.y + captionHeight < 5) point.y = 5 - captionHeight;
  if (point.y > screenHeight - 7) point.y = screenHeight - 7;
  return point;
}

std::optional<ScreenPoint> BatchDialogPosition(const ProgramState& state, int width, int captionHeight,
                                               int screenWidth, int screenHeight) {
  if (!state.batchJob || !state.batchJob->placesDialogs()) return std::nullopt;
  return PlaceDialog(state.batchJob->dialogX, state.batchJob->dialogY, width, captionHeight, screenWidth,
                     screenHeight);
}

std::optional<ui::DialogPosition> BatchDialogRequest(const ProgramState& state) {
  if (!state.batchJob || !state.batchJob->placesDialogs()) return std::nullopt;
  return ui::DialogPosition{state.batchJob->dialogX, state.batchJob->dialogY};
}

ui::Answer BatchMessageBox(ui::MessageBoxes& ui, const ProgramState& state, const ui::Message& message) {
  if (state.batchJob && state.batchJob->windowMode == kWindowHidden) return ui::Answer::Ok;
  return ui.showMessage(message);
}

// --- The instruments ---

InstrumentDialogs UiInstrumentDialogs(ui::Dialogs& dialogs, std::optional<ui::DialogPosition> position) {
  InstrumentDialogs instrument;
  instrument.trackList = [&dialogs, position](protocols::flytec::TrackListForm& form) {
    form.requestedPosition = position;
    return dialogs.runTrackList(form);
  };
  return instrument;
}

void RegisterInstrumentRoutines(Shell& shell, std::shared_ptr<BatchNotifications> notifications,
                                const InstrumentDialogs& dialogs) {
  const InstrumentDialogs ui = UiInstrumentDialogs(shell.ui(), BatchDialogRequest(shell.state()));
  protocols::flytec::FlytecDownloadOptions flytec;
  flytec.chooser = dialogs.trackList ? dialogs.trackList : ui.trackList;
  if (notifications && notifications->active()) {
    flytec.notifiers.progress = [notifications](std::string_view text) { notifications->notifyText(text); };
    flytec.notifiers.position = [notifications](const core::TrackPoint& point) {
      notifications->notifyPosition(point);
    };
  }
  protocols::flytec::RegisterFlytecTrackDownload(shell.access().dispatchTable(), std::move(flytec));

  protocols::garmin::TransferOptions garmin;
  const ProgramState& state = shell.state();
  garmin.powerOffAfterTransfer = [&state] {
    return state.batchJob ? state.batchJob->powerOff : state.deviceOptions.garminPowerOff;
  };
  garmin.powerOffAfterTrackUpload = [&state] { return state.batchJob && state.batchJob->powerOff; };
  if (notifications && notifications->active()) {
    garmin.progress = [notifications](std::string_view text) { notifications->notifyText(text); };
    garmin.position = [notifications](const core::TrackPoint& point) { notifications->notifyPosition(point); };
    garmin.waypointCount = [notifications](std::int32_t count) { notifications->notifyWaypointCount(count); };
  }
  protocols::garmin::RegisterGarminSerial(shell.access().dispatchTable(), std::move(garmin));
}

// --- The run ---

BatchRun::BatchRun(CommandContext& context, TrackLogCommands& trackLogs, WaypointCommands& waypoints,
                   std::shared_ptr<BatchNotifications> notifications)
    : context_(context),
      trackLogs_(trackLogs),
      waypoints_(waypoints),
      notifications_(notifications ? std::move(notifications) : std::make_shared<BatchNotifications>()),
      igcKeys_(formats::igc::DefaultIgcKeyMaterial()) {
  previousCompletionMessage_ = std::move(context_.completionMessage);
  // Like a posted window message: handled after what the main thread does now.
  context_.completionMessage = [this](int first, int second) {
    context_.shell.mainThread().post([this, first, second] { onCompletionMessage(first, second); });
  };
  context_.shell.access().setAbandonHandler([this] {
    if (context_.batchRun()) context_.postCompletion(1, 0);
  });
  // The program ends while the job's access runs (Exit, the close box, a
  // signal): the access has just been stopped, and its completion will not
  // be handled any more. The job has failed.
  context_.shell.setExitHook([this] {
    if (!awaiting_ || !context_.state().batchJob) return;
    awaiting_ = false;
    failed_ = true;
    notifications_->notifyText(kTransferFailedText);
  });
}

int BatchRun::exitCode() const { return failed_ || context_.shell.exitCode() != 0 ? 1 : 0; }

BatchRun::~BatchRun() {
  context_.shell.setExitHook({});
  context_.shell.access().setAbandonHandler({});
  context_.completionMessage = std::move(previousCompletionMessage_);
}

BatchJob& BatchRun::job() { return *context_.state().batchJob; }

int BatchRun::failedStart() {
  failed_ = true;
  return endOfStart();
}

int BatchRun::endOfStart() { return job().exitWhenDone ? -1 : 0; }

access::CompletionCallback BatchRun::uploadReceiver() {
  return access::BatchUploadReceiver(context_.shell.access(),
                                     {[this] { context_.state().busy = false; },
                                      [this](int first, int second) { context_.postCompletion(first, second); }});
}

int BatchRun::startJobAccess(JobProgress progress, const std::function<int()>& startAccess) {
  // The job's counters are fresh before its worker can report anything.
  if (progress == JobProgress::Positions) notifications_->resetPositions();
  if (progress == JobProgress::WaypointCount) notifications_->startWaypointCount();
  notifications_->holdForStart();
  if (startAccess() != 0) {
    notifications_->startFailed();
    return failedStart();
  }
  notifications_->started();
  awaiting_ = true;
  return 0;
}

int BatchRun::resolvePort() {
  const BatchJob& batch = job();
  if (batch.usb) return 0;
  // A device path given for the job (logvane-cli download --port).
  if (batch.portNumber <= 0 && !batch.portName.empty()) {
    context_.state().settings.text(SettingId::PortName) = batch.portName;
    context_.shell.updateTitle();
    return 0;
  }
  if (batch.portNumber <= 0) return 0;
  const std::vector<platform::PortEntry> ports = platform::EnumeratePorts();
  const auto index = static_cast<std::size_t>(batch.portNumber - 1);
  if (index >= ports.size()) {
    ui::ShowError(context_.ui(), NoSuchPortText(batch.portNumber, ports.size()), "GPS access");
    return -1;
  }
  context_.state().settings.text(SettingId::PortName) = ports[index].path;
  context_.shell.updateTitle();
  return 0;
}

int BatchRun::start() {
  if (!context_.state().batchJob) return 0;
  if (resolvePort() != 0) return failedStart();
  switch (job().jobType) {
    case kJobKmlLog:
    case kJobOziLog:
    case kJobMpsLog:
    case kJobGpxLog:
    case kJobIgcLog:
      return startTrackLogDownload();
    case kJobCompetition:
      if (!hooks_.startCompetition) {
        ui::ShowError(context_.ui(), "Competition downloads are not yet supported", kDownloadTrackLogCaption);
        return failedStart();
      }
      return startJobAccess(JobProgress::Positions, [this] { return hooks_.startCompetition(job()); });
    case kJobReadOziWaypoints:
    case kJobReadGeoWaypoints:
      return startWaypointDownload();
    case kJobWriteWaypoints:
    case kJobWriteWaypoints2:
      return startWaypointUpload();
    case kJobWriteCtr:
      if (!hooks_.uploadAirspaces) {
        ui::ShowError(context_.ui(), "CTR files are not yet supported", "Reading CTR file");
        return failedStart();
      }
      return startJobAccess(JobProgress::None, [this] { return hooks_.uploadAirspaces(job(), uploadReceiver()); });
    case kJobUserName:
      if (!hooks_.writeUserName) {
        ui::ShowError(context_.ui(), "Writing the Flymaster user name is not yet supported", "Write user name");
        return failedStart();
      }
      // The write runs on without a completion; the start ends the job.
      return hooks_.writeUserName(job()) == 0 ? endOfStart() : failedStart();
    case kJobOpenFile:
      return openFile();
    default:
      return failedStart();
  }
}

int BatchRun::startTrackLogDownload() {
  const BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  const FileFormats& formats = context_.formats;
  const char* missing = nullptr;
  if (batch.jobType == kJobKmlLog && !formats.googleEarthWriter) missing = "KML";
  if (batch.jobType == kJobOziLog && formats.trackWriter(TrackFormat::Ozi) == nullptr) missing = "Ozi";
  if (batch.jobType == kJobMpsLog && formats.trackWriter(TrackFormat::MapSource) == nullptr) {
    missing = "MapSource";
  }
  if (batch.jobType == kJobGpxLog && formats.trackWriter(TrackFormat::Gpx) == nullptr) missing = "GPX";
  if (missing != nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(missing), kDownloadTrackLogCaption);
    return failedStart();
  }
  const std::optional<ProtocolType> protocol = TrackLogProtocol(batch);
  const GpsCodeInfo* info = FindGpsCode(batch.gpsCode);
  if (!protocol || info == nullptr) return failedStart();
  if (!context_.shell.access().dispatchTable().has(AccessType::DownloadTrackLog, *protocol)) {
    ui::ShowError(ui, GpsName(batch.gpsCode) + " track log downloads are not yet supported",
                  kDownloadTrackLogCaption);
    return failedStart();
  }
  return startJobAccess(JobProgress::Positions, [this, protocol, info] {
    return trackLogs_.downloadTrackLog(*protocol, info->trackLogBaudRate);
  });
}

int BatchRun::startWaypointDownload() {
  const BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  const WaypointFormat format =
      batch.jobType == kJobReadOziWaypoints ? WaypointFormat::Ozi : WaypointFormat::Geographical;
  if (context_.formats.waypointWriter(format) == nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(format == WaypointFormat::Ozi ? "Ozi" : "Geographical"),
                  kDownloadWaypointsCaption);
    return failedStart();
  }
  ProtocolType protocol;
  switch (batch.gpsCode) {
    case kGpsGarmin:
      protocol = batch.usb ? ProtocolType::GarminUsb : ProtocolType::GarminSerial;
      break;
    case kGpsIqCompeo:
      protocol = ProtocolType::FlytecIq;
      break;
    case kGpsMlr:
      protocol = ProtocolType::Mlr;
      break;
    case kGpsMlrc:
      protocol = ProtocolType::MlrFastWaypoints;
      break;
    default:
      return failedStart();
  }
  if (!context_.shell.access().dispatchTable().has(AccessType::DownloadWaypoints, protocol)) {
    ui::ShowError(ui, GpsName(batch.gpsCode) + " waypoint downloads are not yet supported",
                  kDownloadWaypointsCaption);
    return failedStart();
  }
  return startJobAccess(JobProgress::WaypointCount, [this, protocol] { return waypoints_.downloadWaypoints(protocol); });
}

int BatchRun::startWaypointUpload() {
  BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  if (!context_.formats.waypointReader) {
    ui::ShowError(ui, "Waypoint files are not yet supported", kReadingCaption);
    return failedStart();
  }
  static constexpr formats::FileReadTexts kTexts{"Error opening waypoint file", nullptr,
                                                 kReadingCaption, "File buffer memory allocation",
                                                 "Waypoint file read error"};
  std::string text;
  if (formats::ReadWholeFile(ui, batch.filePath, kTexts, text) != 0) return failedStart();
  std::vector<core::Waypoint> waypoints;
  if (context_.formats.waypointReader(ui, text, false, waypoints) < 0) return failedStart();
  const std::size_t fromFile = waypoints.size();

  const core::GpsTime now = core::CalendarToGpsTime(core::CurrentUtcCalendar());
  for (const auto& [id, number] : {std::pair{"COMPID", batch.competitionPilotNumber},
                                   std::pair{"CIVLID", batch.civlPilotNumber}}) {
    if (number < 0) continue;
    if (!hooks_.pilotNumberWaypoint) {
      ui::ShowError(ui, "Pilot number waypoints are not yet supported", kReadingCaption);
      return failedStart();
    }
    waypoints.push_back(hooks_.pilotNumberWaypoint(id, number, now));
  }
  if (waypoints.empty()) return failedStart();

  if (!batch.exitWhenDone) {
    state.waypoints.items = waypoints;
    state.waypoints.capacity = waypoints.size();
  }
  state.waypoints.sourceText.clear();
  ui.setStatusText(WaypointsReadText(static_cast<std::int32_t>(waypoints.size())));
  ui.setInstrumentText(batch.filePath);
  context_.shell.lists().showView(ViewMode::Waypoints, true);

  ProtocolType protocol;
  switch (batch.gpsCode) {
    case kGpsGarmin:
      protocol = batch.usb ? ProtocolType::GarminUsb : ProtocolType::GarminSerial;
      break;
    case kGpsMlr:
    case kGpsTopNav:
    case kGpsMagellan:
    case kGpsXcTrainer:
      protocol = static_cast<ProtocolType>(batch.gpsCode);
      break;
    case kGpsIqCompeo: {
      protocol = ProtocolType::FlytecIq;
      const core::CommentMode mode = batch.jobType == kJobWriteWaypoints ? core::CommentMode::IdWhenEmpty
                                                                         : core::CommentMode::IdAndComment;
      for (std::size_t i = 0; i < fromFile; ++i) {
        waypoints[i].comment = core::CommentForUpload(waypoints[i], mode);
      }
      break;
    }
    default:
      return failedStart();
  }
  if (!context_.shell.access().dispatchTable().has(AccessType::UploadWaypoints, protocol)) {
    ui::ShowError(ui, GpsName(batch.gpsCode) + " waypoint uploads are not yet supported", "Upload waypoints");
    return failedStart();
  }
  access::AccessRequest request;
  request.accessType = AccessType::UploadWaypoints;
  request.protocolType = protocol;
  request.portName = state.settings.text(SettingId::PortName);
  request.count = static_cast<std::int32_t>(waypoints.size());
  request.data = std::move(waypoints);
  request.completion = uploadReceiver();
  return startJobAccess(JobProgress::WaypointCount,
                        [this, &request] { return context_.shell.startAccess(std::move(request)); });
}

int BatchRun::openFile() {
  const BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  const std::size_t dot = batch.filePath.rfind('.');
  if (dot == std::string::npos) {
    ui::ShowError(ui, "Missing track log file extension", kParseCaption);
    return failedStart();
  }
  const std::optional<TrackFormat> format = TrackFormatForExtension(batch.filePath.substr(dot));
  static constexpr formats::FileReadTexts kTexts{
      "Error opening file", "Error opening track log file", "Reading track log file",
      "File buffer memory allocation", "Track log file read error"};
  std::string text;
  if (formats::ReadWholeFile(ui, batch.filePath, kTexts, text) != 0) return failedStart();
  if (!format) {
    ui::ShowError(ui, "Unsupported track log file extension", kParseCaption);
    return failedStart();
  }
  const TrackFileReader* reader = context_.formats.trackReader(*format);
  if (reader == nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(TrackFormatName(*format)), "Reading track log file");
    return failedStart();
  }
  TrackFileRead read;
  const std::int32_t count = (*reader)(ui, text, read);
  if (*format == TrackFormat::Igc) read.hasPressureAltitude = true;
  const bool opened = count > 0 && !read.points.empty();
  if (opened) {
    std::vector<core::TrackPoint> points = std::move(read.points);
    const auto installed = static_cast<std::int32_t>(points.size());
    InstallReadTrackLog(state.trackLog, std::move(points), read);
    ui.setStatusText(PositionsReadText(installed, state.trackLog.source.logClass));
  } else {
    ui.setStatusText("No positions found");
  }
  ui.setInstrumentText(batch.filePath);
  context_.shell.lists().showView(ViewMode::TrackLog, true);
  return opened ? endOfStart() : failedStart();
}

void BatchRun::onCompletionMessage(int first, int second) {
  if (first != 1) {
    if (previousCompletionMessage_) previousCompletionMessage_(first, second);
    return;
  }
  if (complete(second != 0) == 1) context_.shell.exitProcessing();
}

int BatchRun::complete(bool success) {
  if (!awaiting_ || !context_.state().batchJob) return 0;
  awaiting_ = false;
  bool done = success;
  switch (job().jobType) {
    case kJobKmlLog:
    case kJobOziLog:
    case kJobMpsLog:
    case kJobGpxLog:
      done = success && saveTrackLogFile();
      break;
    case kJobIgcLog:
      done = success && saveIgc();
      break;
    case kJobReadOziWaypoints:
    case kJobReadGeoWaypoints:
      done = success && saveWaypointFile();
      break;
    case kJobCompetition:
      done = hooks_.completeCompetition && hooks_.completeCompetition(job(), success) && success;
      break;
    default:
      break;
  }
  if (!done) failed_ = true;
  notifications_->notifyEnd(success);
  if (job().exitWhenDone) return 1;
  context_.state().batchJob.reset();
  return 0;
}

void BatchRun::turnInteractive(ViewMode view) {
  BatchJob& batch = job();
  batch.exitWhenDone = false;
  batch.windowMode = kWindowNormal;
  turnedInteractive_ = true;
  if (hooks_.showWindow) hooks_.showWindow();
  context_.shell.lists().showView(view, true);
}

bool BatchRun::saveTrackLogFile() {
  BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  core::TrackLog& log = context_.state().trackLog;
  if (log.points.empty()) {
    ui::ShowError(ui, "No positions", kDownloadTrackLogCaption);
    return false;
  }
  const std::optional<std::vector<core::TrackPoint>> chosen = pointsToSave();
  if (!chosen) return false;
  const std::vector<core::TrackPoint>& points = *chosen;
  core::CalendarTime date;
  core::GpsTimeToCalendar(points.front().time, date);
  const std::string path = ReplaceDateToken(batch.filePath, date);

  std::string text;
  int written = -1;
  const FileFormats& formats = context_.formats;
  if (batch.jobType == kJobKmlLog && formats.googleEarthWriter) {
    written = formats.googleEarthWriter(
        ui,
        {points, FromInstrument(log.source.logClass), log.source.timesAreUtc, log.source.hasPressureAltitude,
         log.source.productText, context_.state().settings.number(SettingId::LoopFlightGap)},
        text);
  } else if (const TrackFileWriter* writer = formats.trackWriter(
                 batch.jobType == kJobOziLog   ? TrackFormat::Ozi
                 : batch.jobType == kJobGpxLog ? TrackFormat::Gpx
                                               : TrackFormat::MapSource);
             writer != nullptr && batch.jobType != kJobKmlLog) {
    written = (*writer)(ui, {points, &log.source}, text);
  }
  if (written != 0) return false;
  const JobFileStatus status = WriteJobFile(ui, path, text, batch.overwrite);
  if (status == JobFileStatus::OpenFailed && batch.overwrite) {
    turnInteractive(ViewMode::TrackLog);
    return false;
  }
  if (status != JobFileStatus::Written) return false;
  log.saved = true;
  saved_ = {path, log.source.productText, points.size()};
  ui.setInstrumentText(path);
  ui.setStatusText(std::to_string(points.size()) + " positions written");
  return true;
}

bool BatchRun::saveIgc() {
  BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  core::TrackLog& log = context_.state().trackLog;
  IgcSaveResult saved;
  std::size_t positions = 0;
  const bool raw = batch.gpsCode == kGpsIqCompeo || batch.gpsCode == kGpsDsx || batch.gpsCode == kGpsIqBasic;
  if (raw) {
    if (log.rawIgc.empty()) {
      ui::ShowError(ui, "No log stored", kSaveIgcCaption);
      return false;
    }
    core::CalendarTime date;
    core::GpsTimeToCalendar(log.rawIgc.startTime, date);
    saved = WriteIgcJobFile(ui, ReplaceDateToken(batch.filePath, date), date, kInstrumentIgcMaker,
                            log.source.frSerial, batch.overwrite, log.rawIgc.text);
  } else {
    if (log.points.empty()) {
      ui::ShowError(ui, "No positions", kSaveIgcCaption);
      return false;
    }
    const std::optional<std::vector<core::TrackPoint>> chosen = pointsToSave();
    if (!chosen) return false;
    const std::vector<core::TrackPoint>& points = *chosen;
    core::CalendarTime date;
    core::GpsTimeToCalendar(points.front().time, date);

    formats::igc::IgcFileInputs inputs;
    inputs.points = points;
    inputs.logClass = log.source.logClass;
    inputs.pilot = batch.pilotName;
    inputs.gliderId = batch.gliderId;
    inputs.instrument = log.source.productText;
    inputs.frSerial = "000";
    inputs.downloadTime = log.source.downloadTime;
    inputs.wantG = true;
    inputs.wantEnl = false;
    formats::igc::IgcFileText file;
    if (formats::igc::EncodeIgcFile(inputs, igcKeys_, file) <= 0) {
      ui::ShowError(ui, "Memory allocation error", kSaveIgcCaption);
      return false;
    }
    positions = points.size();
    saved = WriteIgcJobFile(ui, ReplaceDateToken(batch.filePath, date), date, kOwnIgcMaker, "000",
                            batch.overwrite, file.text);
  }
  if (saved.status == IgcSaveStatus::OpenFailed || saved.status == IgcSaveStatus::NoFreeNumber) {
    turnInteractive(ViewMode::TrackLog);
    return false;
  }
  if (saved.status != IgcSaveStatus::Written) return false;
  log.saved = true;
  saved_ = {saved.path, log.source.productText, raw ? log.points.size() : positions};
  ui.setInstrumentText(saved.path);
  if (!raw) ui.setStatusText(std::to_string(positions) + " positions written");
  return true;
}

std::optional<std::vector<core::TrackPoint>> BatchRun::pointsToSave() {
  std::vector<core::TrackPoint> points;
  try {
    points = context_.state().trackLog.points;
  } catch (const std::bad_alloc&) {
    ui::ShowError(context_.ui(), "Memory allocation error", kDownloadTrackLogCaption);
    return std::nullopt;
  }
  const core::PartOptions options = context_.partOptions();
  const std::int32_t count = core::ChooseParts(points, options);
  if (count == 0 && hooks_.partsNotChosen) {
    hooks_.partsNotChosen(core::BuildPartTable(points, options.trackGapTime).size());
  }
  if (count <= 0) return std::nullopt;
  points.resize(static_cast<std::size_t>(count));
  return points;
}

bool BatchRun::saveWaypointFile() {
  BatchJob& batch = job();
  ui::Ui& ui = context_.ui();
  const core::WaypointList& list = context_.state().waypoints;
  if (list.items.empty()) {
    ui::ShowError(ui, "No waypoints", kDownloadWaypointsCaption);
    return false;
  }
  const WaypointFileWriter* writer = context_.formats.waypointWriter(
      batch.jobType == kJobReadOziWaypoints ? WaypointFormat::Ozi : WaypointFormat::Geographical);
  if (writer == nullptr) return false;
  std::string text;
  if ((*writer)(ui, list.items, text) != 0) return false;
  const JobFileStatus status = WriteJobFile(ui, batch.filePath, text, batch.overwrite);
  if (status == JobFileStatus::OpenFailed && batch.overwrite) {
    turnInteractive(ViewMode::Waypoints);
    return false;
  }
  if (status != JobFileStatus::Written) return false;
  ui.setInstrumentText(batch.filePath);
  ui.setStatusText(WaypointsWrittenText(list.count()));
  return true;
}

std::string PartsNotSavedText(std::size_t parts) {
  return "logvane: the track log has " + std::to_string(parts) +
         " parts and nothing was saved: without a window nobody can choose them; /NOSPLIT saves the "
         "whole log\n";
}

int RunBatch(ui::Ui& ui, const cmdline::BatchJob& job, std::uint32_t sendLogInterval, const BatchWindow& window,
             const SettingsLocation& location, BatchOutcome* outcome) {
  Shell shell(ui);
  shell.state().batchJob = job;
  // A window that cannot be set up runs no job.
  if (shell.initialise(location) != 0) return 1;
  std::shared_ptr<BatchNotifications> notifications = BatchNotifications::ForJob(job, sendLogInterval);
  // Before the program ends a live listener gets what is still queued (the
  // job's end above all); what a stuck one did not take is told.
  ProgramCommands program(shell, notifications);
  TrackAndWaypointCommands& commands = program.trackAndWaypoints();

  BatchRun run(commands.context, commands.trackLogs, commands.waypoints, notifications);
  const auto finish = [&notifications, &run, outcome](int code) {
    if (outcome != nullptr) *outcome = run.saved();
    const std::size_t dropped = notifications->finish();
    if (dropped > 0) std::cerr << NotificationsDroppedText(dropped, notifications->path()) << std::flush;
    return code;
  };
  run.setIgcKeys(program.igcKeys());
  run.hooks().showWindow = window.show;
  if (!window.run) {
    run.hooks().partsNotChosen = [](std::size_t parts) { std::cerr << PartsNotSavedText(parts) << std::flush; };
  }
  if (run.start() < 0) {
    shell.exitProcessing();
    return finish(run.exitCode());
  }
  if (window.run) {
    window.run(shell);
    return finish(run.exitCode());
  }
  while (!shell.quitRequested() && run.awaitingCompletion()) {
    shell.mainThread().waitAndDrain(std::chrono::milliseconds(200));
  }
  // Without a window there is nothing to stay open in once the job is done.
  if (!shell.quitRequested()) shell.exitProcessing();
  return finish(run.exitCode());
}

}  // namespace logvane::shell
