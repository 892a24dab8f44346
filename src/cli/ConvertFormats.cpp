/*
 * Holds the table that ties each format name and its extensions to a reader and a writer, and the
 * lookups over it. Readers turn a file's text into a ConvertData and return a count, where 0 or
 * less means failure; writers turn a ConvertData back into text and return 0 on success. The
 * waypointsOnly and airspacesOnly flags set by a reader tell the GPX and KML writers which list to
 * use. Since a reader may fill fields or set flags before it fails, callers must look at the count
 * first.
 */
#include "cli/ConvertFormats.h"

#include <algorithm>
#include <cctype>

#include "cli/TrackFiles.h"

#include "airspace/GpxAirspaceFile.h"
#include "airspace/OpenAirReader.h"
#include "airspace/OpenAirWriter.h"
#include "formats/gpx/GpxReader.h"
#include "shell/CtrCommands.h"
#include "formats/gpx/GpxWriter.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcSecurity.h"
#include "formats/igc/IgcWriter.h"
#include "formats/kml/GoogleEarthFile.h"
#include "formats/kml/KmlTrackReader.h"
#include "formats/waypoints/WaypointFile.h"

namespace logvane::cli {

namespace {

// The fields are copied over even when the read failed. Pressure altitude is marked as present for
// every IGC file, without a look at the points.
std::int32_t ReadIgc(ui::Ui& ui, std::string& text, ConvertData& out) {
  formats::igc::IgcTrackRead read;
  const std::int32_t count = formats::igc::ReadIgcFile(ui, text, read);
  out.points = std::move(read.points);
  out.logClass = read.logClass;
  out.timesAreUtc = read.timesAreUtc;
  out.hasPressureAltitude = true;
  return count;
}

// The download time is the moment of conversion, as ConvertData carries no such time. The text is
// replaced only once the encoding has succeeded.
int WriteIgc(ui::MessageBoxes& ui, const ConvertData& data, std::string& text) {
  formats::igc::IgcFileInputs in;
  in.points = data.points;
  in.logClass = data.logClass;
  in.instrument = data.productText;
  in.frSerial = "000";
  in.downloadTime = core::CurrentUtcCalendar();
  in.wantG = true;
  formats::igc::IgcFileText file;
  if (formats::igc::EncodeIgcFile(in, formats::igc::DefaultIgcKeyMaterial(), file) <= 0) {
    ui::ShowError(ui, "Memory allocation error", formats::igc::kEncodingIgcCaption);
    return -1;
  }
  text = std::move(file.text);
  return 0;
}

// Any waypoint file, its format told by its content (ReadWaypointFile,
// without the ID question: an ID that does not fit stops the read).
std::int32_t ReadWaypoints(ui::Ui& ui, std::string& text, ConvertData& out) {
  out.waypointsOnly = true;
  return formats::waypoints::ReadWaypointFile(ui, text, {}, out.waypoints);
}

// Fits a writer that takes no Ui into the write slot of the table. The writer is a template
// argument, so each instance is a plain function whose address the slot can hold.
template <int (*Write)(std::span<const core::Waypoint>, std::string&)>
int WriteWaypoints(ui::MessageBoxes&, const ConvertData& data, std::string& text) {
  return Write(data.waypoints, text);
}

// A KML file with a folder of waypoints.
bool HoldsKmlWaypoints(const std::string& text) {
  CollectedMessages quiet;
  std::vector<core::Waypoint> waypoints;
  // The cheap text search goes first and spares most track files a trial parse. The parse then
  // confirms that there are waypoints; its messages land in a local collector and are dropped, so
  // a failed trial shows the user nothing.
  return text.find("<name>Waypoints</name>") != std::string::npos &&
         formats::waypoints::ReadWaypointFile(quiet, text, {}, waypoints) > 0;
}

std::int32_t ReadKml(ui::Ui& ui, std::string& text, ConvertData& out) {
  // Waypoints win over a track when a file has both. The trial's result is thrown away and the
  // file read again with the real Ui, so that its messages are seen.
  if (HoldsKmlWaypoints(text)) return ReadWaypoints(ui, text, out);
  formats::kml::KmlTrackRead read;
  const std::int32_t count =
      formats::kml::ReadKmlTrackFile(ui, text, formats::kml::DefaultKmlSignatureKey(), read);
  out.points = std::move(read.points);
  out.logClass = read.logClass;
  out.timesAreUtc = read.timesAreUtc;
  out.hasPressureAltitude = read.hasPressureAltitude;
  return count;
}

int WriteKml(ui::MessageBoxes& ui, const ConvertData& data, std::string& text) {
  if (data.waypointsOnly) return formats::waypoints::WriteKmlWaypoints(data.waypoints, text);
  formats::kml::KmlFolderContext context;
  context.productText = data.productText;
  // Only a track that came unchanged from an instrument is signed.
  const bool fromInstrument = data.logClass == 7;
  return formats::kml::WriteGoogleEarthFile(
      ui, {data.points, fromInstrument, data.timesAreUtc, data.hasPressureAltitude}, context, text);
}

// The waypoint file rules of the command line: the name as the ID (cut to
// six characters), the comment as it is (cut to 40).
formats::gpx::GpxWaypointRules PlainWaypointRules() {
  formats::gpx::GpxWaypointRules rules;
  rules.cleanId = [](const std::string& name, std::string& id) {
    // Shorter names pass whole; "LAKE-N1" becomes "LAKE-N".
    id = name.substr(0, core::kWaypointIdMax);
    return 0;
  };
  rules.cleanComment = [](const std::string& text, std::string& comment) {
    comment = text.substr(0, core::kWaypointCommentMax);
  };
  return rules;
}

std::int32_t ReadGpx(ui::Ui& ui, std::string& text, ConvertData& out) {
  // A file without a track may be a waypoint file.
  if (text.find("<trk") == std::string::npos) {
    // The readers scan the text in place, so the waypoint attempt works on a copy and leaves the
    // original for the track reader below.
    std::string copy = text;
    std::vector<core::Waypoint> waypoints;
    const std::int32_t count = formats::gpx::ReadGpxWaypoints(
        ui, copy, PlainWaypointRules(), core::CalendarToGpsTime(core::CurrentUtcCalendar()), waypoints);
    // A negative count ends the read. Zero waypoints falls through to the track reader, which then
    // gives the verdict on the file.
    if (count < 0) return count;
    if (count > 0) {
      out.waypointsOnly = true;
      out.waypoints = std::move(waypoints);
      return count;
    }
  }
  return formats::gpx::ReadGpxTrack(ui, text, out.points);
}

// An OpenAir file's airspaces; a dropped one's notice is the Ui's.
std::int32_t ReadOpenAir(ui::Ui& ui, std::string& text, ConvertData& out) {
  const std::int32_t count = airspace::ReadOpenAirText(ui, shell::UiCtrNotice(ui), text, out.airspaces);
  // A file can be parsed without a single airspace being kept, so the list is checked as well as
  // the count. A negative count gets no extra message here and is returned as it is.
  if (count == 0 || (count > 0 && out.airspaces.empty())) {
    ui::ShowError(ui, "No CTRs found", airspace::kParsingCaption);
    return 0;
  }
  out.airspacesOnly = true;
  return count;
}

int WriteOpenAir(ui::MessageBoxes& ui, const ConvertData& data, std::string& text) {
  // The data is const and the writer is run in its selected-airspaces mode, so a copy is marked:
  // every airspace read is to be written, whatever its flag was.
  airspace::CtrList all = data.airspaces;
  for (airspace::Ctr& ctr : all) ctr.selected = true;
  // Folds the writer's result into the 0 or -1 that the write slot promises.
  return airspace::WriteOpenAirText(ui, all, 0, airspace::OpenAirMode::SelectedCtrs, text) < 0 ? -1 : 0;
}

// The GPX airspace file: one track per airspace with an outline.
int WriteGpxAirspaces(ui::MessageBoxes& ui, const ConvertData& data, const core::CalendarTime& now,
                      std::string& text) {
  std::vector<formats::gpx::GpxTrack> tracks;
  for (const airspace::Ctr& ctr : data.airspaces) {
    // An airspace without an outline yields no track and is left out without a message.
    if (std::optional<formats::gpx::GpxTrack> track = airspace::AirspaceGpxTrack(ctr)) tracks.push_back(std::move(*track));
  }
  if (!formats::gpx::BuildGpxTrackText(tracks, now, text)) {
    ui::ShowError(ui, "Memory allocation error", "Save CTR(s) in .gpx file");
    return -1;
  }
  return 0;
}

int WriteGpx(ui::MessageBoxes& ui, const ConvertData& data, std::string& text) {
  const core::CalendarTime now = core::CurrentUtcCalendar();
  if (data.airspacesOnly) return WriteGpxAirspaces(ui, data, now, text);
  if (data.waypointsOnly) return formats::gpx::WriteGpxWaypoints(ui, data.waypoints, now, text);
  return formats::gpx::WriteGpxTrack(ui, data.points, now, text);
}

namespace wpt = formats::waypoints;

// The trailing flags are track, waypoints, airspaces, and those left out keep their defaults.
// Since writesTrack defaults to true, waypoint and airspace rows must say false. A row without
// extensions, like geo and utm, is reached by --format alone. Lookups take the first match, so an
// extension belongs in one row. The vectors make this table run-time initialised, so it must not
// be used from another file's static initialisers.
const ConvertFormat kFormats[] = {
    {"igc", {".igc"}, ReadIgc, WriteIgc},
    {"kml", {".kml"}, ReadKml, WriteKml, true, true},
    {"gpx", {".gpx"}, ReadGpx, WriteGpx, true, true, true},
    // A .wpt file may be Ozi, GEO or UTM: it is read by its content and
    // written as Ozi.
    {"ozi", {".wpt"}, ReadWaypoints, WriteWaypoints<wpt::WriteOziWaypoints>, false, true},
    {"geo", {}, ReadWaypoints, WriteWaypoints<wpt::WriteGeoWaypoints>, false, true},
    {"utm", {}, ReadWaypoints, WriteWaypoints<wpt::WriteUtmWaypoints>, false, true},
    {"cup", {".cup"}, ReadWaypoints, WriteWaypoints<wpt::WriteCupWaypoints>, false, true},
    {"openair", {".txt", ".openair"}, ReadOpenAir, WriteOpenAir, false, false, true},
};

// The sizes must be compared first, as std::equal reads as many characters of b as a has. The
// unsigned char parameters keep bytes above 127 within the range std::tolower accepts.
bool SameWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::span<const ConvertFormat> ConvertFormats() { return kFormats; }

const ConvertFormat* ConvertFormatNamed(std::string_view name) {
  for (const ConvertFormat& format : kFormats) {
    if (SameWithoutCase(format.name, name)) return &format;
  }
  return nullptr;
}

const ConvertFormat* ConvertFormatOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "logs.d/flight" has no extension. Only the
  // last dot counts, so "day.1.igc" gives ".igc".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return nullptr;
  const std::string_view extension = path.substr(dot);
  for (const ConvertFormat& format : kFormats) {
    for (const std::string_view e : format.extensions) {
      if (SameWithoutCase(e, extension)) return &format;
    }
  }
  return nullptr;
}

// Built from the table, so error messages that list the names follow it when a row is added.
std::string ConvertFormatNames() {
  std::string names;
  for (const ConvertFormat& format : kFormats) names += (names.empty() ? "" : " ") + std::string(format.name);
  return names;
}

}  // namespace logvane::cli
