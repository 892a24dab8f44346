#pragma once
// The waypoint commands of the Wpts, File, Edit and Misc menus: download
// waypoints and take them over when the access completes, upload the
// selected waypoints (also as a Garmin track log), save and open waypoint
// files, delete the selected waypoints.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/AccessTypes.h"
#include "core/Waypoint.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

inline constexpr formats::FileReadTexts kWaypointFileTexts{
    "Error opening waypoint file", nullptr, "Read waypoint file", "File buffer memory allocation",
    "Waypoint file read error"};

// "%d waypoints read", "%d waypoints written".
std::string WaypointsReadText(std::int32_t count);
std::string WaypointsWrittenText(std::int32_t count);

// Empties the ID of every selected waypoint, then removes every waypoint
// whose ID is empty (also those that had none before); the others keep
// their order.
void DeleteSelectedWaypoints(core::WaypointList& list,
                             const std::vector<std::int32_t>& selectedRows);

// Inserts a waypoint with the insertion rule: an existing ID asks "Waypoint
// %s already exists, overwrite ?" (caption "Insert waypoint"); a failed
// allocation reports "Waypoint memory allocation".
core::InsertResult InsertWaypointAsking(ui::MessageBoxes& ui, core::WaypointList& list,
                                        const core::Waypoint& waypoint);

// The selected rows of the waypoint view for a command on them: refused
// outside that view and while busy, without waypoints ("No waypoints in
// list") and without a selection ("No waypoint selected"), each under the
// command's caption. Nothing after a refusal.
std::optional<std::vector<std::int32_t>> SelectedWaypointRows(CommandContext& context, const char* caption);

class WaypointCommands {
 public:
  explicit WaypointCommands(CommandContext& context) : context_(context) {}
  WaypointCommands(const WaypointCommands&) = delete;
  WaypointCommands& operator=(const WaypointCommands&) = delete;

  // Gives the shell the handlers of the Wpts menu, the two "as Garmin log"
  // items, the waypoint file commands and "&Delete waypoint(s)".
  void registerCommands();

  // 0 when the access started, -1 otherwise.
  int downloadWaypoints(access::ProtocolType protocol);
  void onWaypointsDownloaded(access::AccessResult result);
  void uploadWaypoints(access::ProtocolType protocol, core::CommentMode mode);
  void onWaypointsUploaded(const access::AccessResult& result);
  void uploadWaypointsAsTrackLog(access::ProtocolType protocol);
  void saveWaypointsAs();
  void openWaypointFile();
  void deleteWaypoints();

 private:
  // The selected waypoints with their comments rewritten by the mode.
  core::CollectedWaypoints collectSelected(core::CommentMode mode);

  CommandContext& context_;
};

// The track log and waypoint commands of a shell, set up together: the
// file formats, the context they share and both command sets, registered
// with the shell. The front end binds the dialogs in context.dialogs.
struct TrackAndWaypointCommands {
  explicit TrackAndWaypointCommands(Shell& shell, FileFormats fileFormats = StandardFileFormats());
  TrackAndWaypointCommands(const TrackAndWaypointCommands&) = delete;
  TrackAndWaypointCommands& operator=(const TrackAndWaypointCommands&) = delete;

  FileFormats formats;
  CommandContext context;
  TrackLogCommands trackLogs;
  WaypointCommands waypoints;
};

}  // namespace logvane::shell
