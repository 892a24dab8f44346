#pragma once
// The position subcommands of logvane-cli:
//   distance LAT1 LON1 LAT2 LON2   geodesic distance, "%.2f" metres or "Error"
//   utm LAT LON [ZONE]             zone "%02d%c", easting and northing "%012.4f"
//   geo ZONE EASTING NORTHING      latitude and longitude to 1e-5 arc seconds
// Positions are read like the program's coordinate fields (ParseLatLonText,
// ParseUtmZoneText, ParseDecimalText); a field that holds only blanks is
// missing.

#include "cli/Command.h"

namespace logvane::cli {

int RunDistance(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err);
int RunUtm(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
           std::ostream& err);
int RunGeo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
           std::ostream& err);

}  // namespace logvane::cli
