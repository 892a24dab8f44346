#pragma once
// The file formats of the track log and waypoint file commands: the four
// lists of formats with their names and extensions, the file dialogs built
// from them with the remembered choice of each list (settings LogExportExt,
// LogImportExt, WptExportExt, WptImportExt: 1-based positions), and the
// readers and writers each entry selects.
//
// The readers and writers live with their formats; the program puts them
// into a FileFormats record when it starts. An entry whose slot is empty is
// still listed, and choosing it says that the format is not yet supported.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "formats/kml/KmlSignature.h"
#include "shell/Settings.h"
#include "ui/Ui.h"

namespace logvane::shell {

// The track log format codes.
enum class TrackFormat : std::int32_t {
  Ozi = 1,
  MapSource = 2,
  TopNavigator = 3,
  Wingbook = 4,
  WingbookOld = 5,
  Magellan = 6,
  Igc = 7,
  Gpx = 8,
  Csv = 9,
};

// The waypoint formats of the save list.
enum class WaypointFormat : std::int32_t {
  Ozi = 1,
  Utm = 2,
  Geographical = 3,
  MapSource = 4,
  SeeYou = 5,
  Gpx = 6,
  GoogleEarth = 7,
};

struct FormatEntry {
  std::string_view name;  // "Ozi"
  std::string_view extension;  // ".plt"
  std::int32_t format;  // TrackFormat or WaypointFormat; 0 for the open-waypoints list
};

// The four lists, in dialog order.
std::span<const FormatEntry> SaveTrackLogFormats();
std::span<const FormatEntry> OpenTrackLogFormats();
std::span<const FormatEntry> SaveWaypointFormats();
std::span<const FormatEntry> OpenWaypointFormats();

// --- Readers and writers ---

// What a track log writer is given.
struct TrackWriteInput {
  std::span<const core::TrackPoint> points;
  const core::TrackLogSource* source = nullptr;  // class, UTC flag, pressure flag, product text
};

// Makes the file's text; 0, or -1 after its own message.
using TrackFileWriter =
    std::function<int(ui::MessageBoxes& ui, const TrackWriteInput& input, std::string& fileText)>;

// What a track log reader gives its caller, who installs it only when it
// keeps the new log.
struct TrackFileRead {
  std::vector<core::TrackPoint> points;
  std::int32_t logClass = 0;
  bool timesAreUtc = false;
  // Only the formats that carry it say; IGC files have it, others not.
  std::optional<bool> hasPressureAltitude;
  // Installs what else the file gave (an IGC file's raw text and serial)
  // into the log that takes the points; may be empty.
  std::function<void(core::TrackLog& log)> installSource;
};

// Reads the whole file text (the readers may write into it); returns the
// number of points, 0 when nothing was read (after the reader's message,
// or silently for a file without points).
// A reader may ask which of several tracks of a file to read (the Ui's
// track choice).
using TrackFileReader =
    std::function<std::int32_t(ui::Ui& ui, std::string& fileText, TrackFileRead& out)>;

// The KML track file of the command line and the batch job
// (WriteGoogleEarthFile): the points with the log's flags.
struct GoogleEarthInput {
  std::span<const core::TrackPoint> points;
  bool fromInstrument = false;  // logClass 1 to 8 or 10
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
  std::string_view productText;  // the log's instrument text
  std::uint32_t loopFlightGap = 0;  // the LoopFlightGap setting
};
using GoogleEarthWriter =
    std::function<int(ui::MessageBoxes& ui, const GoogleEarthInput& input, std::string& fileText)>;

using WaypointFileWriter = std::function<int(
    ui::MessageBoxes& ui, std::span<const core::Waypoint> waypoints, std::string& fileText)>;

// ReadWaypointFile: recognises the format by the text; the count, 0, or a
// negative value after a message. An interactive read asks "Modify waypoint
// ID" for an ID that does not fit.
using WaypointFileReader = std::function<std::int32_t(
    ui::Ui& ui, std::string& fileText, bool interactive, std::vector<core::Waypoint>& out)>;

struct FileFormats {
  // Indexed by the format code (1 to 9); index 0 is unused.
  TrackFileWriter trackWriters[10];
  TrackFileReader trackReaders[10];
  GoogleEarthWriter googleEarthWriter;
  // Indexed by WaypointFormat (1 to 7).
  WaypointFileWriter waypointWriters[8];
  WaypointFileReader waypointReader;
  // The KML signature's key material that the KML reader and writers use:
  // the program's own until the settings are read (LoadKmlSignatureKey).
  std::shared_ptr<formats::kml::KmlSignatureKey> kmlKey =
      std::make_shared<formats::kml::KmlSignatureKey>(formats::kml::DefaultKmlSignatureKey());

  const TrackFileWriter* trackWriter(TrackFormat format) const;
  const TrackFileReader* trackReader(TrackFormat format) const;
  const WaypointFileWriter* waypointWriter(WaypointFormat format) const;
};

// The formats that have landed: the IGC reader; the GPX track reader and
// writer and the GPX waypoint writer; the KML track reader and the KML
// file of the batch job; the waypoint file reader and the Ozi, UTM, GEO,
// SeeYou and KML waypoint writers.
FileFormats StandardFileFormats();

// ReadWaypointFile with the "Modify waypoint ID" dialog of ui when the read
// is interactive.
std::int32_t ReadWaypointFileWithDialog(ui::Ui& ui, std::string& fileText, bool interactive,
                                        std::vector<core::Waypoint>& out);

// The IGC file reader as a track file reader.
std::int32_t ReadIgcTrackFile(ui::MessageBoxes& ui, std::string& fileText, TrackFileRead& out);
// The GPX track reader as a track file reader (logClass 0, local times).
std::int32_t ReadGpxTrackFile(ui::Ui& ui, std::string& fileText, TrackFileRead& out);

// "The Ozi format is not yet supported".
std::string FormatNotSupportedText(std::string_view name);

// The reader of the command line's LOGFILE job for a file extension
// (compared exactly), or nothing.
std::optional<TrackFormat> TrackFormatForExtension(std::string_view extension);
std::string_view TrackFormatName(TrackFormat format);

// --- The list-based file dialog ---

enum class FormatDialog { SaveTrackLog, OpenTrackLog, SaveWaypoints, OpenWaypoints };

// The list, title, remembered setting and folder setting of each dialog.
struct FormatDialogInfo {
  std::span<const FormatEntry> formats;
  std::string_view title;  // "Save track log", ...
  SettingId rememberedSetting;  // LogExportExt, ...
  SettingId directorySetting;  // TrackLogDir or WaypointDir
  ui::FileDialogKind kind;
};
FormatDialogInfo InfoOf(FormatDialog dialog);

// The filter list: every format with its pattern ("Ozi files (*.plt)",
// "*.plt"), then every format again for all files ("Ozi files (*.*)",
// "*.*"); the open-waypoints dialog has one "All files (*.*)" instead.
std::vector<ui::FileFilter> FormatFilterList(FormatDialog dialog);

// A remembered position outside 1..n is taken as 1.
std::int32_t RememberedPosition(FormatDialog dialog, std::uint32_t stored);

// What the user chose.
struct FormatChoice {
  std::string path;  // with the format's extension appended when it was missing
  const FormatEntry* format = nullptr;  // null for "All files" of the open-waypoints dialog
};

// Runs the dialog and applies its rules: Cancel ends quietly, a failing
// dialog "GetSaveFileName() failed" / "GetOpenFileName() failed" (caption
// "Unexpected error"); a name without an extension chosen with one of the
// format patterns gets the extension ("Too long file name", caption "Error
// opening file", above 256 characters); the folder goes into the folder
// setting; the remembered setting takes the (reduced) position, or 1 when
// the dialog answered a position beyond the list (the command then ends);
// "All files" of the open-waypoints dialog keeps it. Nothing when the
// command ends.
std::optional<FormatChoice> RunFormatDialog(ui::Ui& ui, Settings& settings, FormatDialog dialog);

}  // namespace logvane::shell
