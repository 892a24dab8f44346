/*
 * Carries out convert, verify and info by pairing file names with rows of the format table. A file
 * is read whole into a string, the row's read function fills a ConvertData, and its flags for
 * waypoints or airspaces decide what may be written or printed. Library messages gather in a
 * QuietUi and come out through its report, so each read or write step is followed by a check that
 * returns at once. IGC files, and OpenAir files for info, are passed to their own commands.
 */
#include "cli/ConvertCommands.h"

#include <sstream>

#include "cli/AirspaceCommands.h"
#include "cli/ConvertFormats.h"
#include "cli/IgcCommands.h"
#include "cli/Json.h"
#include "cli/TrackFiles.h"
#include "formats/files/ReplacementFile.h"
#include "formats/files/WholeFile.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::cli {

namespace {

// A front end without a window whose messages the command reports itself;
// a track choice takes the first track.
struct QuietUi {
  // Must stay declared before ui, which is built from it; members are constructed in order of
  // declaration.
  std::ostringstream errors;
  ui::headless::HeadlessUi ui{errors};

  // Replays the gathered messages into the collector that ReportMessages takes, and returns what
  // that function makes of exitCode.
  int report(const CliOptions& options, std::ostream& out, std::ostream& err, int exitCode) const {
    CollectedMessages collected;
    for (const ui::Message& m : ui.messages()) collected.showMessage(m);
    return ReportMessages(collected, options, out, err, exitCode);
  }
};

// Reads path with its format: kExitOk, or the exit code after the report
// (kExitUsage unreadable, kExitFailed no track).
int ReadConverted(const std::string& path, const ConvertFormat& format, const CliOptions& options,
                  std::ostream& out, std::ostream& err, ConvertData& data) {
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening track log file",
                                                 "Read track log", "File buffer memory allocation",
                                                 "Track log file read error"};
  QuietUi quiet;
  std::string text;
  // The two failures get different exit codes: a file that cannot be loaded is bad input (2),
  // while a loaded file without usable content is failed work (1). A count of 0 is treated as a
  // failure too, so after kExitOk the reader has reported at least one item.
  if (formats::ReadWholeFile(quiet.ui, path, kTexts, text) != 0) return quiet.report(options, out, err, kExitUsage);
  if (format.read(quiet.ui, text, data) <= 0) return quiet.report(options, out, err, kExitFailed);
  return kExitOk;
}

// The waypoint count; with --json also the list.
void PrintWaypoints(const std::string& path, const std::vector<core::Waypoint>& waypoints, const CliOptions& options,
                    std::ostream& out) {
  if (!options.json) {
    out << "waypoints: " << waypoints.size() << '\n';
    return;
  }
  std::string list = "[";
  for (const core::Waypoint& waypoint : waypoints) {
    JsonObject item;
    item.add("id", waypoint.id);
    item.add("comment", waypoint.comment);
    // Positions are stored as fractions of a half circle, with 2^31 standing for 180 degrees:
    // 1073741824 gives 90.0 and -536870912 gives -45.0.
    item.add("lat", waypoint.latitude * 180.0 / 2147483648.0);
    item.add("lon", waypoint.longitude * 180.0 / 2147483648.0);
    item.add("altitude_m", static_cast<double>(waypoint.altitude));
    item.add("symbol", static_cast<double>(waypoint.symbol));
    item.add("time", IsoTime(waypoint.time));
    // The list starts as "[", so a size above 1 means an item is already there and a comma is due.
    list += (list.size() > 1 ? "," : "") + item.text();
  }
  JsonObject json;
  json.add("file", path);
  json.add("waypoints", static_cast<double>(waypoints.size()));
  json.addRaw("list", list + "]");
  out << json.text() << '\n';
}

// A null result has already been reported, so callers just return kExitUsage.
const ConvertFormat* FormatOrComplain(const std::string& path, const CliOptions& options, std::ostream& out,
                                      std::ostream& err) {
  const ConvertFormat* format = ConvertFormatOfPath(path);
  if (format == nullptr) {
    ReportError(options, out, err, "convert",
                "the extension of '" + path + "' names no format (one of " + ConvertFormatNames() + ")");
  }
  return format;
}

}  // namespace

// Checks run from cheap to costly: arguments, formats, the content read, then the writing. Each
// refusal returns before WriteFileReplacing is called, so a conversion turned down does not reach
// the output path.
int RunConvert(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
               std::ostream& err) {
  std::vector<std::string> files;
  const ConvertFormat* forced = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format") {
      if (i + 1 >= args.size()) return ReportUsage(options, out, err, "convert");
      // Steps i onto the value, so the error below quotes the format name and the loop does not
      // take it for a file. When --format is repeated, the last one counts.
      forced = ConvertFormatNamed(args[++i]);
      if (forced == nullptr) {
        return ReportError(options, out, err, "convert",
                           "unknown format '" + args[i] + "' (one of " + ConvertFormatNames() + ")");
      }
    } else {
      // Other words count as file names, even those starting with a dash; the check for exactly
      // two then catches a surplus.
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return ReportUsage(options, out, err, "convert");
  const ConvertFormat* from = FormatOrComplain(files[0], options, out, err);
  if (from == nullptr) return kExitUsage;
  // A forced format skips the extension lookup, so "a.igc b.dat --format gpx" works although .dat
  // names no format. The input is always chosen by its extension.
  const ConvertFormat* to = forced != nullptr ? forced : FormatOrComplain(files[1], options, out, err);
  if (to == nullptr) return kExitUsage;
  // Both slots default to null, so a row may lack either one; this must be tested before they are
  // called.
  if (from->read == nullptr || to->write == nullptr) {
    return ReportError(options, out, err, "convert", "cannot convert from " + std::string(from->name) + " to " +
                                                         std::string(to->name));
  }
  ConvertData data;
  if (const int code = ReadConverted(files[0], *from, options, out, err, data); code != kExitOk) return code;
  // What the input holds is known only after reading, since a GPX or KML file may carry a track or
  // waypoints. These four checks match it against the target's flags and exit with 1, because the
  // command line itself was valid.
  if (data.airspacesOnly && !to->writesAirspaces) {
    return ReportError(options, out, err, "convert",
                       "'" + files[0] + "' holds airspaces, which " + std::string(to->name) + " files do not take",
                       kExitFailed);
  }
  // Catches a target that takes airspaces and nothing else, such as openair, and names what is
  // lacking. GPX also sets writesAirspaces but takes tracks and waypoints too, so it passes.
  if (!data.airspacesOnly && to->writesAirspaces && !to->writesTrack && !to->writesWaypoints) {
    return ReportError(options, out, err, "convert",
                       "'" + files[0] + "' holds no airspaces, which " + std::string(to->name) + " files take",
                       kExitFailed);
  }
  if (data.waypointsOnly && !to->writesWaypoints) {
    return ReportError(options, out, err, "convert",
                       "'" + files[0] + "' holds waypoints only, which " + std::string(to->name) + " files do not take",
                       kExitFailed);
  }
  if (!data.waypointsOnly && !data.airspacesOnly && !to->writesTrack) {
    return ReportError(options, out, err, "convert",
                       "'" + files[0] + "' holds a track, which " + std::string(to->name) + " files do not take",
                       kExitFailed);
  }
  QuietUi quiet;
  std::string text;
  // The whole text is built in memory first; if that fails, the output file is not touched.
  if (to->write(quiet.ui, data, text) != 0) return quiet.report(options, out, err, kExitFailed);
  if (formats::WriteFileReplacing(quiet.ui, files[1], text) != 0) return quiet.report(options, out, err, kExitFailed);
  const std::size_t count = data.airspacesOnly   ? data.airspaces.size()
                            : data.waypointsOnly ? data.waypoints.size()
                                                 : data.points.size();
  const char* what = data.airspacesOnly ? "airspaces" : data.waypointsOnly ? "waypoints" : "fixes";
  if (options.json) {
    JsonObject json;
    json.add("file", files[1]);
    json.add("format", std::string(to->name));
    json.add(what, static_cast<double>(count));
    out << json.text() << '\n';
  } else {
    out << files[1] << ": " << count << ' ' << what << '\n';
  }
  return kExitOk;
}

int RunVerify(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
              std::ostream& err) {
  if (args.size() != 1) return ReportUsage(options, out, err, "verify");
  const ConvertFormat* format = ConvertFormatOfPath(args[0]);
  // Everything but a .kml goes to the IGC check, including names whose extension is unknown.
  if (format == nullptr || format->name != "kml") return RunIgcVerify(args, options, out, err);
  ConvertData data;
  QuietUi quiet;
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening track log file",
                                                 "Read track log", "File buffer memory allocation",
                                                 "Track log file read error"};
  std::string text;
  // The short circuit keeps the reader from running on a text that was not loaded. Unlike
  // ReadConverted, both failures give exit 2 here, since 1 means a bad signature.
  if (formats::ReadWholeFile(quiet.ui, args[0], kTexts, text) != 0 || format->read(quiet.ui, text, data) <= 0) {
    return quiet.report(options, out, err, kExitUsage);
  }
  // WriteKml tests for the same class before signing. ConvertData starts with class 0, so a KML
  // file read as waypoints does not pass.
  const bool passed = data.logClass == 7;
  const std::string message = passed ? "Signature OK" : "Bad/missing signature";
  if (options.json) {
    JsonObject json;
    json.add("file", args[0]);
    json.add("result", std::string_view(passed ? "passed" : "failed"));
    json.add("message", message);
    out << json.text() << '\n';
  } else {
    out << message << '\n';
  }
  return passed ? kExitOk : kExitFailed;
}

int RunInfo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
            std::ostream& err) {
  if (args.size() != 1) return ReportUsage(options, out, err, "info");
  const ConvertFormat* format = ConvertFormatOfPath(args[0]);
  // An unknown extension is tried as IGC rather than refused.
  if (format == nullptr || format->name == "igc") return RunIgcInfo(args, options, out, err);
  if (format->name == "openair") return RunAirspace(args, options, out, err);
  ConvertData data;
  if (const int code = ReadConverted(args[0], *format, options, out, err, data); code != kExitOk) return code;
  if (data.waypointsOnly) {
    PrintWaypoints(args[0], data.waypoints, options, out);
    return kExitOk;
  }
  // front() and back() need a filled list, which rests on ReadConverted having refused counts of 0
  // or less. They give the first and last fix in file order, not the earliest and latest time.
  const core::GpsTime first = data.points.front().time;
  const core::GpsTime last = data.points.back().time;
  if (options.json) {
    JsonObject json;
    json.add("file", args[0]);
    json.add("fixes", static_cast<double>(data.points.size()));
    json.add("first", IsoTime(first));
    json.add("last", IsoTime(last));
    json.add("signed", std::string_view(data.logClass == 7 ? "yes" : "no"));
    out << json.text() << '\n';
  } else {
    out << "fixes: " << data.points.size() << '\n'
        << "first: " << IsoTime(first) << '\n'
        << "last: " << IsoTime(last) << '\n';
  }
  return kExitOk;
}

}  // namespace logvane::cli
