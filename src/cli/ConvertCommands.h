#pragma once
// logvane-cli convert (between the formats of ConvertFormats.h), and the
// verify and info commands over every track format: IGC files keep their
// own commands, GPX and KML files are read through the table.

#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace logvane::cli {

// convert IN OUT [--format NAME]: the track (or, for GPX, the waypoints)
// of IN written as OUT, the formats chosen by their extensions unless
// --format names OUT's.
int RunConvert(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
               std::ostream& err);

// verify FILE: the G record of an IGC file, the signature of a KML file
// ("Signature OK", exit 0; "Bad/missing signature", exit 1; unreadable 2).
int RunVerify(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
              std::ostream& err);

// info FILE: fixes, first and last time of an IGC, KML or GPX track;
// the waypoint count of a GPX waypoint file.
int RunInfo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
            std::ostream& err);

}  // namespace logvane::cli
