#pragma once
// "&Show track": the selected points of the track log view in the track
// view window, and the rows of the list the window highlights.

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/TrackLogCommands.h"
#include "shell/TrackView.h"

namespace logvane::shell {

// Builds the view of the selected points (with the part choice): nothing
// after a message "Track log memory allocation", "No positions selected" or
// "Less than 2 positions selected" (caption "Show track"), or for a track
// log without points.
std::shared_ptr<TrackView> BuildSelectedTrackView(CommandContext& context);

// The rows of the track log the list selects now; empty outside the track
// log view.
std::vector<std::int32_t> SelectedTrackRows(Shell& shell);

class TrackViewCommands {
 public:
  explicit TrackViewCommands(CommandContext& context) : context_(context) {}
  TrackViewCommands(const TrackViewCommands&) = delete;
  TrackViewCommands& operator=(const TrackViewCommands&) = delete;

  void registerCommands();
  // Closes the window, then checks the view and shows the new picture.
  void showTrack();

 private:
  CommandContext& context_;
};

}  // namespace logvane::shell
