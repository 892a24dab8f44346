#pragma once
// The menu commands that run the small dialogs: "Set &COM port" (Misc),
// "&About Logvane" (Help), and the distance calculator and coordinate
// converter of the Edit menu. They keep what the dialogs remember between
// uses.

#include "platform/PortEnumeration.h"
#include "shell/PositionDialogs.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

class SmallDialogCommands {
 public:
  explicit SmallDialogCommands(CommandContext& context) : context_(context) {}
  SmallDialogCommands(const SmallDialogCommands&) = delete;
  SmallDialogCommands& operator=(const SmallDialogCommands&) = delete;

  void registerCommands();

  // "Set COM port" over the ports of the machine; OK sets PortName and the
  // window title. Without a port to list: "No COM ports available".
  void setComPort();
  // "About Logvane".
  void about();
  // "Calculate distance" over the waypoint list; the positions chosen in
  // its lists and its mode are kept for the next use.
  void calculateDistance();
  // "Coordinate conversion".
  void convertPosition();

  const DistanceMemory& distanceMemory() const { return distance_; }

  // Where the port enumeration looks; tests point it at a tree of their
  // own.
  platform::PortRoots portRoots;

 private:
  CommandContext& context_;
  DistanceMemory distance_;
};

}  // namespace logvane::shell
