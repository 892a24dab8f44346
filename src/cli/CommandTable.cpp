// The table of logvane-cli subcommands: one line per command.

#include "cli/Command.h"
#include "cli/GeoCommands.h"

namespace logvane::cli {

namespace {

const CommandEntry kCommands[] = {
    {"distance", RunDistance, "LAT1 LON1 LAT2 LON2", "geodesic distance in metres (WGS 84)"},
    {"utm", RunUtm, "LAT LON [ZONE]", "latitude and longitude to UTM zone, easting, northing"},
    {"geo", RunGeo, "ZONE EASTING NORTHING", "UTM to latitude and longitude"},
};

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

}  // namespace logvane::cli
