#pragma once
// The analysis subcommands of logvane-cli:
//   optimise FILE [--gap METRES]   the optimised distances of a track file
//       (free distances over 2 to 5 positions, out-and-return, flat and FAI
//       triangles within the loop flight gap, default 800 m; 0 switches the
//       loop searches off). The text form prints the statistics text of the
//       "Flight statistics" dialog and the loop results; --json one object
//       with "distances", "samples", "gap" and "seconds". Exit 2 for a file
//       that cannot be read or is no track, fewer than 5 fixes, or a gap
//       that is no whole number of metres.
//   optimise FILE --exact [--gap METRES]   the same distances over every fix
//       on the ellipsoid, starting from the sampled ones, proven optimal:
//       the text form ends with "proven: true" and the number of ellipsoid
//       distances evaluated; --json adds "exact", "proven",
//       "ellipsoid_distances", "sampled_seconds" and "exact_seconds". A
//       run of more than a second prints its progress on stderr once a
//       second; an interrupt (SIGINT) ends it within 50 ms with the best
//       results found so far, not proven, and exit code 1.
// and the statistics that `info` adds to its output.

#include <string>
#include <vector>

#include "analysis/FlightStatistics.h"
#include "cli/Command.h"
#include "cli/Json.h"

namespace logvane::cli {

int RunOptimise(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err);

// The "statistics" member of `info --json`.
std::string StatisticsJson(const analysis::FlightStatistics& record);
// The lines the dialog shows for the figures (date to total distance),
// each ended by "\n".
std::string StatisticsLines(const analysis::FlightStatistics& record);

}  // namespace logvane::cli
