#pragma once
// The logvane-sim program: serves the named instrument of the table on a
// pseudo-terminal, prints the terminal's path on the first line of standard
// output and serves until SIGINT, SIGTERM or SIGHUP. Returns the exit code.

#include <span>

#include "sim/harness/InstrumentTable.h"

namespace logvane::sim {

int RunSimProgram(int argc, char** argv, std::span<const InstrumentEntry> instruments);

}  // namespace logvane::sim
