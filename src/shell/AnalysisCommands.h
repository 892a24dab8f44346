#pragma once
// The analysis commands: the "Flight statistics" dialog of the save
// command, "Set loop flight gap" (Misc menu) and Help's "&Test", which
// reads a test file and, when its first line is "analyze", builds a
// synthetic test track from the rest.

#include <string_view>

#include "shell/TrackLogCommands.h"

namespace logvane::shell {

inline constexpr char kAnalyzeLine[] = "analyze";

class AnalysisCommands {
 public:
  explicit AnalysisCommands(CommandContext& context) : context_(context) {}
  AnalysisCommands(const AnalysisCommands&) = delete;
  AnalysisCommands& operator=(const AnalysisCommands&) = delete;

  // Gives the shell "Set loop flight gap" and "&Test", and the save
  // command's statistics dialog unless another handler has it.
  void registerCommands();

  // The "Loop flight gap distance" dialog; OK stores LoopFlightGap.
  void setLoopFlightGap();
  // Refused while busy and outside the track log view ("Get flight
  // statistics"); nothing without a track log. The selected positions go
  // to the "Flight statistics" dialog.
  void flightStatistics();
  // Help's "&Test": the test file chosen with the open dialog.
  void runTestFile();
  // The test file's text after it was read.
  void runTestText(std::string_view text);

 private:
  void installSyntheticTrack(std::vector<core::TrackPoint> points);

  CommandContext& context_;
};

}  // namespace logvane::shell
