#pragma once
// The airspace subcommand of logvane-cli:
//   airspace FILE   the airspaces of an OpenAir file: name, floor, ceiling,
//                   warning distance, source line, segments with their kind
//                   and positions (degrees), and the point count of each
//                   outline (0 when it has none); exit 2 with the reader's
//                   message and line when the file is refused or cannot be
//                   read. A dropped airspace's notice goes to standard error.

#include "cli/Command.h"

namespace logvane::cli {

int RunAirspace(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace logvane::cli
