// The table of logvane-cli subcommands: one line per command.

#include "cli/Command.h"
#include "cli/GeoCommands.h"
#include "cli/IgcCommands.h"

namespace logvane::cli {

namespace {

const CommandEntry kCommands[] = {
    {"distance", RunDistance, "LAT1 LON1 LAT2 LON2", "geodesic distance in metres (WGS 84)"},
    {"utm", RunUtm, "LAT LON [ZONE]", "latitude and longitude to UTM zone, easting, northing"},
    {"geo", RunGeo, "ZONE EASTING NORTHING", "UTM to latitude and longitude"},
    {"verify", RunIgcVerify, "FILE.igc", "check the G security record of an IGC file"},
    {"info", RunIgcInfo, "FILE.igc", "fix count, first and last time, duration of an IGC file"},
};

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }

}  // namespace logvane::cli
