#include "shell/Shell.h"

#include <cstdio>
#include <utility>

#include "platform/PortEnumeration.h"
#include "shell/DebugCommands.h"
#include "shell/PortDialog.h"

namespace logvane::shell {

std::string WindowTitle(const ProgramState& state) {
  char version[32];
  std::snprintf(version, sizeof version, "Logvane %d.%02d, ", kProgramVersion / 100,
                kProgramVersion % 100);
  const std::string& port = state.settings.text(SettingId::PortName);
  // With the stable name of a USB adapter, which stays when it is plugged
  // in elsewhere and the device number changes.
  std::string title = version + PortWithStableName(port, platform::ByIdPath(port));
  if (state.competitionMode) title += state.shortTitle ? ", Comp. mode" : ", Competition mode";
  return title;
}

bool ConfirmUnsavedTrackLog(ui::MessageBoxes& ui, const core::TrackLog& log) {
  if (log.points.empty() || log.saved) return true;
  return ui.showMessage({"Continue without saving current track log ?", "Unsaved track log",
                         ui::Buttons::OkCancel, ui::Icon::Question, 1}) == ui::Answer::Ok;
}

int ListSizeHeight(int commandId, ui::WindowFrame& frame) {
  switch (commandId) {
    case cmd::kSmallListSize:
      return kSmallWindowHeight;
    case cmd::kLargeListSize:
      return frame.largeWindowHeight();
    default:
      return kDefaultWindowHeight;
  }
}

Shell::Shell(ui::Ui& ui) : ui_(ui), lists_(state_, ui), access_(ui, queue_.poster()) {
  registerCommands();
}

// The access manager, destroyed before the queue its workers post into,
// stops a worker that still runs.
Shell::~Shell() = default;

int Shell::initialise(const SettingsLocation& location) {
  state_.settings.load(ui_, location);
  state_.trackLog.source.frSerial = "000";
  refreshCheckMarks();
  access_.initialise();
  state_.busy = false;
  state_.utm = false;
  state_.utmBox = false;
  if (lists_.loadCurrentView() != 0) {
    exitProcessing();
    return -1;
  }
  // A batch job starts here once batch execution exists; outside a batch
  // run the competition-mode settings are taken over by competition mode.
  updateTitle();
  return 0;
}

void Shell::setCommand(int id, Handler handler) { handlers_[id] = std::move(handler); }

bool Shell::isEnabled(int id) const { return handlers_.count(id) != 0; }

bool Shell::isChecked(int id) const {
  switch (id) {
    case cmd::kTrackLogFilter:
      return state_.settings.number(SettingId::LogFilter) != 0;
    case cmd::kAddIgcToCompOut:
      return state_.settings.number(SettingId::AddIgcToCompOut) != 0;
    case cmd::kGarminUsbCheckWaypoints:
      return state_.deviceOptions.garminUsbCheckWaypoints;
    case cmd::kGarminPowerOff:
      return state_.deviceOptions.garminPowerOff;
    case cmd::kFlymasterPowerOff:
      return state_.deviceOptions.flymasterPowerOff;
    default:
      return false;
  }
}

void Shell::dispatch(int id) {
  if (state_.quit) return;
  const auto it = handlers_.find(id);
  if (it == handlers_.end()) return;
  // The handler may replace itself; run a copy.
  const Handler handler = it->second;
  handler();
}

void Shell::utmClicked(bool checked) {
  state_.utmBox = checked;
  dispatch(cmd::kUtmCheckBox);
}

void Shell::registerCommands() {
  using namespace cmd;
  for (const int id : {kExit, kExitButton}) setCommand(id, [this] { requestExit(); });
  setCommand(kAbortTransfer, [this] { abortTransfer(); });
  setCommand(kSelectAll, [this] { lists_.selectAll(); });
  setCommand(kUtmCheckBox, [this] { lists_.utmClicked(state_.utmBox); });
  setCommand(kViewTrackLog, [this] { lists_.showView(ViewMode::TrackLog, false); });
  setCommand(kViewWaypoints, [this] { lists_.showView(ViewMode::Waypoints, false); });
  setCommand(kViewPilotList, [this] { lists_.showView(ViewMode::Pilots, false); });
  setCommand(kViewCtr, [this] { lists_.showView(ViewMode::Airspaces, false); });
  for (const int id : {kSmallListSize, kDefaultListSize, kLargeListSize}) {
    setCommand(id, [this, id] { setListSize(id); });
  }
  for (const int id : ToggleCommands()) setCommand(id, [this, id] { toggle(id); });
  setCommand(kShortTitle, [this] {
    state_.shortTitle = !state_.shortTitle;
    updateTitle();
  });
  setCommand(kDumpDebugData, [this] {
    DumpTrace(ui_, access_.trace(), state_.settings.text(SettingId::TraceDir));
  });
  setCommand(kClearDebugData, [this] { access_.trace().TraceReset(); });
}

void Shell::toggle(int id) {
  bool value = false;
  switch (id) {
    case cmd::kTrackLogFilter:
      value = state_.settings.toggle(SettingId::LogFilter) != 0;
      break;
    case cmd::kAddIgcToCompOut:
      value = state_.settings.toggle(SettingId::AddIgcToCompOut) != 0;
      break;
    case cmd::kGarminUsbCheckWaypoints:
      value = state_.deviceOptions.garminUsbCheckWaypoints ^= true;
      break;
    case cmd::kGarminPowerOff:
      value = state_.deviceOptions.garminPowerOff ^= true;
      break;
    case cmd::kFlymasterPowerOff:
      value = state_.deviceOptions.flymasterPowerOff ^= true;
      break;
    default:
      return;
  }
  ui_.setCommandChecked(id, value);
}

void Shell::refreshCheckMarks() {
  for (const int id : ToggleCommands()) ui_.setCommandChecked(id, isChecked(id));
}

int Shell::startAccess(access::AccessRequest request) {
  if (!request.status) request.status = statusLine();
  if (!request.instrument) request.instrument = instrumentLine();
  if (!request.progress) request.progress = progressBar();
  if (access_.start(std::move(request)) != 0) return -1;
  state_.busy = true;
  return 0;
}

access::TextCallback Shell::statusLine() {
  return [this](std::string_view text) { ui_.setStatusText(text); };
}

access::TextCallback Shell::statusLineClearingBusy() {
  return [this](std::string_view text) {
    ui_.setStatusText(text);
    state_.busy = false;
  };
}

access::ProgressCallback Shell::progressBar() {
  return [this](const std::optional<ui::Progress>& progress) {
    if (progress) {
      ui_.showProgress(*progress);
    } else {
      ui_.clearProgress();
    }
  };
}

access::TextCallback Shell::instrumentLine() {
  return [this](std::string_view text) { ui_.setInstrumentText(text); };
}

void Shell::updateTitle() { ui_.setTitle(WindowTitle(state_)); }

void Shell::setListSize(int commandId) {
  if (state_.busy) {
    ShowBusy(ui_, "Set list size");
    return;
  }
  const int height = ListSizeHeight(commandId, ui_);
  if (height == state_.windowHeight) return;
  state_.windowHeight = height;
  ui_.setWindowHeight(height, commandId == cmd::kLargeListSize);
  windowRecreated();
}

void Shell::windowRecreated() {
  refreshCheckMarks();
  lists_.loadCurrentView();
  updateTitle();
}

void Shell::abortTransfer() {
  if (!state_.busy) return;
  state_.busy = false;
  access_.abort();
}

bool Shell::requestExit() {
  if (exited_) return true;
  if (!state_.batchRun() && !ConfirmUnsavedTrackLog(ui_, state_.trackLog)) return false;
  exitProcessing();
  return true;
}

void Shell::exitProcessing() {
  if (exited_) return;
  exited_ = true;
  if (state_.busy) {
    state_.busy = false;
    if (access_.running()) access_.abort();
  }
  if (exitHook_) exitHook_();
  core::ClearTrackLog(state_.trackLog);
  state_.waypoints = core::WaypointList{};
  state_.ctrs.clear();
  ui_.clearList();
  access_.shutdown();
  if (!state_.batchRun()) state_.settings.save();
  state_.batchJob.reset();
  state_.quit = true;
}

int Shell::exitCode() const { return access_.lastAccessFailed() ? 1 : 0; }

}  // namespace logvane::shell
