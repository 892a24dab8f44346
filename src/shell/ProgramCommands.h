#pragma once
// The commands of the window and of a batch run beyond the shell's own:
// the track log and waypoint commands, the track processing and IGC
// commands and the instrument routines, with every dialog they run bound
// to the Ui's dialog calls.

#include <memory>
#include <optional>

#include "formats/igc/IgcSecurity.h"
#include "shell/AnalysisCommands.h"
#include "shell/BatchRun.h"
#include "shell/CtrCommands.h"
#include "shell/IgcCommands.h"
#include "shell/Notifications.h"
#include "shell/OlcCommands.h"
#include "shell/SmallDialogCommands.h"
#include "shell/TrackProcessingCommands.h"
#include "shell/TrackViewCommands.h"
#include "shell/WaypointEditCommands.h"
#include "shell/WaypointCommands.h"
#include "ui/Form.h"

namespace logvane::shell {

// The "Split Log", "New Track Log" and owner name dialogs of the commands,
// run through the shell's Ui. The split dialog is placed as a batch job
// asks.
CommandDialogs UiCommandDialogs(Shell& shell);

class ProgramCommands {
 public:
  // For an initialised shell: registers every command and the instrument
  // routines (their texts and positions go to the notifications, which may
  // be null) and reads the IGC key material of the settings.
  explicit ProgramCommands(Shell& shell, std::shared_ptr<BatchNotifications> notifications = nullptr,
                           FileFormats formats = StandardFileFormats());
  ProgramCommands(const ProgramCommands&) = delete;
  ProgramCommands& operator=(const ProgramCommands&) = delete;

  TrackAndWaypointCommands& trackAndWaypoints() { return commands_; }
  TrackProcessingCommands& processing() { return processing_; }
  IgcCommands& igc() { return igc_; }
  TrackViewCommands& trackView() { return trackView_; }
  SmallDialogCommands& smallDialogs() { return smallDialogs_; }
  WaypointEditCommands& waypointEdits() { return waypointEdits_; }
  CtrCommands& ctrs() { return ctrs_; }
  const formats::igc::IgcKeyMaterial& igcKeys() const { return keys_; }

 private:
  TrackAndWaypointCommands commands_;
  TrackProcessingCommands processing_;
  formats::igc::IgcKeyMaterial keys_;
  IgcCommands igc_;
  TrackViewCommands trackView_;
  AnalysisCommands analysis_;
  OlcCommands olc_;
  SmallDialogCommands smallDialogs_;
  WaypointEditCommands waypointEdits_;
  CtrCommands ctrs_;
};

}  // namespace logvane::shell
