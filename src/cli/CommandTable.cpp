// The table of logvane-cli subcommands: one line per command.

#include "cli/AirspaceCommands.h"
#include "cli/Command.h"
#include "cli/ConvertCommands.h"
#include "cli/DownloadCommands.h"
#include "cli/GeoCommands.h"
#include "cli/IgcCommands.h"
#include "cli/OlcCommands.h"
#include "cli/OptimiseCommands.h"

namespace logvane::cli {

namespace {

// Rows fill CommandEntry by position: name, function, arguments, summary. The two texts are both
// string views, so swapping them would compile and merely garble the help. Names should stay
// unique, since FindCommand returns the first match and a second row of the same name would never
// run. Neighbouring string literals join without a separator, which is why the split summary of
// convert ends its first piece with a blank.
const CommandEntry kCommands[] = {
    {"distance", RunDistance, "LAT1 LON1 LAT2 LON2", "geodesic distance in metres (WGS 84)"},
    {"utm", RunUtm, "LAT LON [ZONE]", "latitude and longitude to UTM zone, easting, northing"},
    {"geo", RunGeo, "ZONE EASTING NORTHING", "UTM to latitude and longitude"},
    {"verify", RunVerify, "FILE.igc|FILE.kml", "check the G security record of an IGC file or the signature of a KML track file"},
    {"info", RunInfo, "FILE.igc|FILE.kml|FILE.gpx|FILE.wpt|FILE.cup",
     "fix count, first and last time (IGC: duration and flight statistics) of a track file; waypoints of a waypoint file"},
    {"convert", RunConvert, "IN OUT [--format igc|kml|gpx|ozi|geo|utm|cup]",
     "convert a track file between IGC, KML and GPX, or a waypoint file between Ozi, GEO, UTM, CUP, KML and GPX, chosen by "
     "the extensions (.wpt: read by its content, written as Ozi)"},
    {"optimise", RunOptimise, "FILE.igc [--exact] [--gap METRES]",
     "optimised free distances, out-and-return and triangles (loop flight gap default 800 m; --exact: over every fix, proven)"},
    {"olc", RunOlc, "FILE.igc [--exact]",
     "OLC scoring: free distance, out-and-return, free and FAI triangles with points and the claim (--exact: over every fix, proven)"},
    {"download", RunDownload,
     "--gps CODE [--port PATH | --com N] (--igc DIR | --kml FILE | --gpx FILE) [--overwrite] [--nosplit]",
     "download the instrument's track log and save it as logvane's batch run does"},
    {"airspace", RunAirspace, "FILE",
     "the airspaces of an OpenAir file: texts, segments and outline point counts"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count elsewhere. The array has
// static storage, which keeps the span and pointers to its entries valid after the call.
std::span<const CommandEntry> Commands() { return kCommands; }

}  // namespace logvane::cli
