#pragma once
// The Edit menu's "&New waypoint" and "&Edit waypoint": the waypoint
// editor on its working copy, inserted into the waypoint list or copied
// back over the waypoint edited.

#include "shell/TrackLogCommands.h"
#include "shell/WaypointEditor.h"

namespace logvane::shell {

class WaypointEditCommands {
 public:
  explicit WaypointEditCommands(CommandContext& context) : context_(context) {}
  WaypointEditCommands(const WaypointEditCommands&) = delete;
  WaypointEditCommands& operator=(const WaypointEditCommands&) = delete;

  void registerCommands();

  // Refused while busy ("Busy GPS driver", caption "New waypoint"); the
  // editor in new mode; the confirmed waypoint is inserted (an existing ID
  // asks first) and the waypoint view shown.
  void newWaypoint();
  // Refused outside the waypoint view and while busy, without waypoints
  // ("No waypoints in list") or without a selection ("No waypoint
  // selected"); the first selected waypoint in the editor, copied back
  // when confirmed, its row selected and focused.
  void editWaypoint();

  const WaypointEditorMemory& memory() const { return memory_; }

 private:
  CommandContext& context_;
  WaypointEditorMemory memory_;
};

}  // namespace logvane::shell
