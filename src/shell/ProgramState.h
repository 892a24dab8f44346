#pragma once
// The program-wide state, owned by the main thread: the current track log
// and waypoint list, the settings, and the shell's flags. Workers never
// touch it; their results reach it through the main thread.

#include <cstdint>
#include <optional>

#include "airspace/Ctr.h"
#include "analysis/FlightStatistics.h"
#include "cmdline/BatchJob.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "shell/Settings.h"

namespace logvane::shell {

// Which list the main window's list shows.
enum class ViewMode : std::int32_t {
  Waypoints = 0,
  TrackLog = 1,
  Airspaces = 2,
  Pilots = 3,
};

inline constexpr int kProgramVersion = 443;  // shown as 4.43

// Options of the instrument families, switched by the Misc menu's toggles.
struct DeviceOptions {
  bool garminPowerOff = false;  // "Pwr off after wpts wr && log read "
  bool garminUsbCheckWaypoints = false;  // "USB && comp. mode: Check wpts"
  bool flymasterPowerOff = false;  // "Pwr off after log read"
};

struct ProgramState {
  core::TrackLog trackLog;
  core::WaypointList waypoints;
  airspace::CtrList ctrs;
  Settings settings;
  DeviceOptions deviceOptions;

  // Set while a command's device access runs; commands that need the
  // devices or change the lists refuse with "Busy GPS driver".
  bool busy = false;
  ViewMode viewMode = ViewMode::TrackLog;
  // The "&UTM" check box, and the position format the list shows (taken
  // from the box whenever the waypoint or track log view is shown).
  bool utmBox = false;
  bool utm = false;
  bool quit = false;
  int windowHeight = 310;  // dialog units
  bool shortTitle = false;
  bool competitionMode = false;
  // The courses the last flight statistics found; the track view draws
  // them over a selection that still holds their positions.
  analysis::OptimisedCourse optimisedCourse;
  // The job of the command line; its presence makes this a batch run,
  // which never saves the settings.
  std::optional<cmdline::BatchJob> batchJob;
  bool batchRun() const { return batchJob.has_value(); }
};

}  // namespace logvane::shell
