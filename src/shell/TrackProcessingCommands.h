#pragma once
// The track processing commands of the Misc menu: "Rotate Track" (the
// selected points turned so that a start position goes to 0, 0 and an
// end position onto the equator east of it) and "Set track &gap filter
// time" (the gap that splits a track into parts). The "&Track log filter
// (speed analysis)" toggle is the shell's own.

#include "core/TrackRotation.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

class TrackProcessingCommands {
 public:
  explicit TrackProcessingCommands(CommandContext& context) : context_(context) {}
  TrackProcessingCommands(const TrackProcessingCommands&) = delete;
  TrackProcessingCommands& operator=(const TrackProcessingCommands&) = delete;

  void registerCommands();

  // Refused while busy or outside the track log view; then the selection
  // (with the part choice) and the "Rotate Track" dialog; the rotated
  // selection replaces the track log.
  void rotateTrack();
  // The "Set Track Gap Time" dialog; OK stores the new TrackGapTime.
  void setTrackGapTime();

  // The positions of the last rotation, offered by the next one.
  const core::RotationPositions& lastRotation() const { return lastRotation_; }

 private:
  CommandContext& context_;
  core::RotationPositions lastRotation_;
};

}  // namespace logvane::shell
