#include "shell/TrackProcessingCommands.h"

#include <utility>

#include "shell/TrackDialogs.h"

namespace logvane::shell {

void TrackProcessingCommands::registerCommands() {
  context_.shell.setCommand(cmd::kRotateTrack, [this] { rotateTrack(); });
  context_.shell.setCommand(cmd::kSetTrackGapTime, [this] { setTrackGapTime(); });
}

void TrackProcessingCommands::rotateTrack() {
  ProgramState& state = context_.state();
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(core::kRotateTrackCaption, ViewMode::TrackLog) != 0) return;
  if (state.trackLog.points.empty()) {
    ui::ShowError(ui, core::kNoPositionsLoadedText, core::kRotateTrackCaption);
    return;
  }
  std::optional<std::vector<core::TrackPoint>> points =
      CollectForCommand(context_, core::kRotateTrackCaption, true);
  if (!points) return;

  RotateTrackForm form(lastRotation_);
  if (ui.runRotateTrack(form) != ui::DialogResult::Ok) return;
  lastRotation_ = form.positions();
  core::RotateTrackPoints(*points, lastRotation_.start, lastRotation_.end);

  core::TrackLog& log = state.trackLog;
  const bool pressure = log.source.hasPressureAltitude;
  core::ClearTrackLog(log);
  log.source.hasPressureAltitude = pressure;
  log.source.productText.clear();
  log.source.sourceKind = 0;
  log.points = std::move(*points);
  context_.shell.lists().showView(ViewMode::TrackLog, true);
}

void TrackProcessingCommands::setTrackGapTime() {
  Settings& settings = context_.state().settings;
  TrackGapTimeForm form(settings.number(SettingId::TrackGapTime));
  if (context_.ui().runTrackGapTime(form) != ui::DialogResult::Ok) return;
  settings.number(SettingId::TrackGapTime) = form.seconds();
}

}  // namespace logvane::shell
