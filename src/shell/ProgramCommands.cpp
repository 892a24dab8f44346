#include "shell/ProgramCommands.h"

#include <utility>

#include "shell/KmlCommands.h"
#include "shell/TrackDialogs.h"

namespace logvane::shell {

CommandDialogs UiCommandDialogs(Shell& shell) {
  CommandDialogs dialogs;
  dialogs.splitLog = [&shell](std::span<const core::TrackPoint> points, const std::vector<core::TrackPart>& parts)
      -> std::optional<std::vector<std::int32_t>> {
    const ProgramState& state = shell.state();
    SplitLogForm form(points, parts, state.settings.text(SettingId::PortName),
                      state.trackLog.source.instrumentName);
    form.requestedPosition = BatchDialogRequest(state);
    if (shell.ui().runSplitLog(form) != ui::DialogResult::Ok) return std::nullopt;
    return form.chosenParts();
  };
  dialogs.newTrackLog = [&shell](const NewTrackLogTexts& texts) {
    NewTrackLogForm form(texts);
    return form.answer(shell.ui().runNewTrackLog(form));
  };
  dialogs.ownerName = [&shell]() -> std::optional<std::string> {
    OwnerNameForm form(kOwnerNameMax);
    return form.answer(shell.ui().runOwnerName(form));
  };
  return dialogs;
}

ProgramCommands::ProgramCommands(Shell& shell, std::shared_ptr<BatchNotifications> notifications,
                                 FileFormats formats)
    : commands_(shell, std::move(formats)),
      processing_(commands_.context),
      keys_(LoadIgcKeys(shell.ui(), shell.state().settings)),
      igc_(commands_.context, keys_),
      trackView_(commands_.context),
      analysis_(commands_.context),
      olc_(commands_.context, keys_),
      smallDialogs_(commands_.context),
      waypointEdits_(commands_.context),
      ctrs_(commands_.context) {
  commands_.context.dialogs = UiCommandDialogs(shell);
  *commands_.context.formats.kmlKey = LoadKmlSignatureKey(shell.ui(), shell.state().settings);
  processing_.registerCommands();
  igc_.registerCommands();
  trackView_.registerCommands();
  olc_.registerCommands();
  smallDialogs_.registerCommands();
  waypointEdits_.registerCommands();
  ctrs_.registerCommands();
  RegisterInstrumentRoutines(shell, std::move(notifications));
  RegisterAllTracksRoutine(shell, commands_.context.formats.kmlKey);
  // Last: the save command opens the statistics only when nothing else took it.
  analysis_.registerCommands();
}

}  // namespace logvane::shell
