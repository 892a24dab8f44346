#pragma once
// The OLC subcommand of logvane-cli:
//   olc FILE [--exact]   the OLC scoring of a track file: the greatest
//       distance over two positions, the free distance over five, the
//       out-and-return within 400 m, the free and FAI triangles (indexes,
//       positions, legs, km, points), the chosen claim and the elapsed
//       time. --exact searches the scored results over every fix on the
//       ellipsoid under the same rules, starting from the sampled ones
//       (the out-and-return, without points, stays sampled); an interrupt
//       ends it with the best found so far (exit 1). --json gives one
//       object with the same. Exit 2 for a file that cannot be read or is
//       no track, or fewer than 5 fixes.

#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace logvane::cli {

int RunOlc(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace logvane::cli
