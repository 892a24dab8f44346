#include "shell/FileFormatDialogs.h"

#include <memory>
#include <utility>

#include "formats/gpx/GpxReader.h"
#include "formats/gpx/GpxWriter.h"
#include "formats/igc/IgcReader.h"
#include "formats/kml/GoogleEarthFile.h"
#include "formats/kml/KmlTrackReader.h"
#include "formats/waypoints/WaypointFile.h"
#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

constexpr auto kOzi = static_cast<std::int32_t>(TrackFormat::Ozi);
constexpr auto kMapSource = static_cast<std::int32_t>(TrackFormat::MapSource);
constexpr auto kTopNav = static_cast<std::int32_t>(TrackFormat::TopNavigator);
constexpr auto kWingbook = static_cast<std::int32_t>(TrackFormat::Wingbook);
constexpr auto kWingbookOld = static_cast<std::int32_t>(TrackFormat::WingbookOld);
constexpr auto kMagellan = static_cast<std::int32_t>(TrackFormat::Magellan);
constexpr auto kIgc = static_cast<std::int32_t>(TrackFormat::Igc);
constexpr auto kGpx = static_cast<std::int32_t>(TrackFormat::Gpx);
constexpr auto kCsv = static_cast<std::int32_t>(TrackFormat::Csv);

constexpr FormatEntry kSaveTrackLog[] = {
    {"Ozi", ".plt", kOzi},       {"MapSource", ".mps", kMapSource}, {"TopNavigator", ".tnc", kTopNav},
    {"GPX", ".gpx", kGpx},       {"CSV", ".csv", kCsv},
};

constexpr FormatEntry kOpenTrackLog[] = {
    {"Wingbook", ".kml", kWingbook},
    {"Ozi", ".plt", kOzi},
    {"Wingbook (old)", ".dat", kWingbookOld},
    {"TopNavigator", ".tnc", kTopNav},
    {"MapSource", ".mps", kMapSource},
    {"Magellan", ".log", kMagellan},
    {"IGC", ".igc", kIgc},
    {"GPX", ".gpx", kGpx},
    {"CSV", ".csv", kCsv},
};

constexpr FormatEntry kSaveWaypoints[] = {
    {"Ozi", ".wpt", static_cast<std::int32_t>(WaypointFormat::Ozi)},
    {"UTM", ".wpt", static_cast<std::int32_t>(WaypointFormat::Utm)},
    {"Geographical", ".wpt", static_cast<std::int32_t>(WaypointFormat::Geographical)},
    {"MapSource", ".mps", static_cast<std::int32_t>(WaypointFormat::MapSource)},
    {"SeeYou", ".cup", static_cast<std::int32_t>(WaypointFormat::SeeYou)},
    {"GPX", ".gpx", static_cast<std::int32_t>(WaypointFormat::Gpx)},
    {"GoogleEarth", ".kml", static_cast<std::int32_t>(WaypointFormat::GoogleEarth)},
};

constexpr FormatEntry kOpenWaypoints[] = {
    {"Ozi/Logvane", ".wpt", 0}, {"MapSource", ".mps", 0}, {"SeeYou", ".cup", 0},
    {"GPS exchange", ".gpx", 0}, {"GoogleEarth", ".kml", 0},
};

// The names the command line's extensions and the messages use.
constexpr std::string_view kTrackFormatNames[] = {
    "", "Ozi", "MapSource", "TopNavigator", "Wingbook", "Wingbook (old)", "Magellan", "IGC", "GPX", "CSV",
};

constexpr std::size_t kLongestNameForExtension = 256;

bool HasExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') != std::string_view::npos;
}

}  // namespace

std::span<const FormatEntry> SaveTrackLogFormats() { return kSaveTrackLog; }
std::span<const FormatEntry> OpenTrackLogFormats() { return kOpenTrackLog; }
std::span<const FormatEntry> SaveWaypointFormats() { return kSaveWaypoints; }
std::span<const FormatEntry> OpenWaypointFormats() { return kOpenWaypoints; }

const TrackFileWriter* FileFormats::trackWriter(TrackFormat format) const {
  const auto code = static_cast<std::size_t>(format);
  return code >= 1 && code < 10 && trackWriters[code] ? &trackWriters[code] : nullptr;
}

const TrackFileReader* FileFormats::trackReader(TrackFormat format) const {
  const auto code = static_cast<std::size_t>(format);
  return code >= 1 && code < 10 && trackReaders[code] ? &trackReaders[code] : nullptr;
}

const WaypointFileWriter* FileFormats::waypointWriter(WaypointFormat format) const {
  const auto code = static_cast<std::size_t>(format);
  return code >= 1 && code < 8 && waypointWriters[code] ? &waypointWriters[code] : nullptr;
}

std::int32_t ReadIgcTrackFile(ui::MessageBoxes& ui, std::string& fileText, TrackFileRead& out) {
  out = TrackFileRead{};
  auto read = std::make_shared<formats::igc::IgcTrackRead>();
  const std::int32_t count = formats::igc::ReadIgcFile(ui, fileText, *read);
  if (count <= 0) return 0;
  out.points = std::move(read->points);
  out.logClass = read->logClass;
  out.timesAreUtc = read->timesAreUtc;
  out.hasPressureAltitude = true;
  out.installSource = [read](core::TrackLog& log) { formats::igc::InstallIgcSource(*read, log); };
  return count;
}

std::int32_t ReadGpxTrackFile(ui::Ui& ui, std::string& fileText, TrackFileRead& out) {
  out = TrackFileRead{};
  const std::int32_t count = formats::gpx::ReadGpxTrack(ui, fileText, out.points);
  out.hasPressureAltitude = false;
  return count;
}

std::int32_t ReadWaypointFileWithDialog(ui::Ui& ui, std::string& fileText, bool interactive,
                                        std::vector<core::Waypoint>& out) {
  using formats::waypoints::IdAnswer;
  formats::waypoints::IdQuestion question;
  if (interactive) {
    question = [&ui](const std::string& idText) {
      formats::waypoints::ModifyWaypointIdForm form(idText);
      return ui.runModifyWaypointId(form) == ui::DialogResult::Ok ? form.answer : IdAnswer::Cancel;
    };
  }
  return formats::waypoints::ReadWaypointFile(ui, fileText, question, out);
}

FileFormats StandardFileFormats() {
  FileFormats formats;
  formats.trackReaders[kIgc] = ReadIgcTrackFile;
  formats.trackReaders[static_cast<std::size_t>(TrackFormat::Gpx)] = ReadGpxTrackFile;
  formats.trackWriters[static_cast<std::size_t>(TrackFormat::Gpx)] =
      [](ui::MessageBoxes& ui, const TrackWriteInput& input, std::string& text) {
        return formats::gpx::WriteGpxTrack(ui, input.points, core::CurrentUtcCalendar(), text);
      };
  const std::shared_ptr<formats::kml::KmlSignatureKey> key = formats.kmlKey;
  formats.trackReaders[static_cast<std::size_t>(TrackFormat::Wingbook)] =
      [key](ui::Ui& ui, std::string& text, TrackFileRead& out) {
        out = TrackFileRead{};
        formats::kml::KmlTrackRead read;
        const std::int32_t count = formats::kml::ReadKmlTrackFile(ui, text, *key, read);
        out.points = std::move(read.points);
        out.logClass = read.logClass;
        out.timesAreUtc = read.timesAreUtc;
        out.hasPressureAltitude = read.hasPressureAltitude;
        return count;
      };
  formats.googleEarthWriter = [key](ui::MessageBoxes& ui, const GoogleEarthInput& input, std::string& text) {
    formats::kml::KmlFolderContext context;
    context.productText = input.productText;
    context.loopFlightGap = input.loopFlightGap;
    context.key = *key;
    return formats::kml::WriteGoogleEarthFile(
        ui, {input.points, input.fromInstrument, input.timesAreUtc, input.hasPressureAltitude}, context, text);
  };
  formats.waypointWriters[static_cast<std::size_t>(WaypointFormat::Gpx)] =
      [](ui::MessageBoxes& ui, std::span<const core::Waypoint> waypoints, std::string& text) {
        return formats::gpx::WriteGpxWaypoints(ui, waypoints, core::CurrentUtcCalendar(), text);
      };
  formats.waypointReader = ReadWaypointFileWithDialog;
  using WriteText = int (*)(std::span<const core::Waypoint>, std::string&);
  const std::pair<WaypointFormat, WriteText> writers[] = {
      {WaypointFormat::Ozi, formats::waypoints::WriteOziWaypoints},
      {WaypointFormat::Utm, formats::waypoints::WriteUtmWaypoints},
      {WaypointFormat::Geographical, formats::waypoints::WriteGeoWaypoints},
      {WaypointFormat::SeeYou, formats::waypoints::WriteCupWaypoints},
      {WaypointFormat::GoogleEarth, formats::waypoints::WriteKmlWaypoints},
  };
  for (const auto& [format, write] : writers) {
    formats.waypointWriters[static_cast<std::size_t>(format)] =
        [write](ui::MessageBoxes&, std::span<const core::Waypoint> waypoints, std::string& text) {
          return write(waypoints, text);
        };
  }
  return formats;
}

std::string FormatNotSupportedText(std::string_view name) {
  return "The " + std::string(name) + " format is not yet supported";
}

std::optional<TrackFormat> TrackFormatForExtension(std::string_view extension) {
  for (const FormatEntry& entry : kOpenTrackLog) {
    if (entry.extension == extension) return static_cast<TrackFormat>(entry.format);
  }
  return std::nullopt;
}

std::string_view TrackFormatName(TrackFormat format) {
  const auto code = static_cast<std::size_t>(format);
  return code < std::size(kTrackFormatNames) ? kTrackFormatNames[code] : std::string_view{};
}

FormatDialogInfo InfoOf(FormatDialog dialog) {
  switch (dialog) {
    case FormatDialog::SaveTrackLog:
      return {kSaveTrackLog, "Save track log", SettingId::LogExportExt, SettingId::TrackLogDir,
              ui::FileDialogKind::Save};
    case FormatDialog::OpenTrackLog:
      return {kOpenTrackLog, "Read track log", SettingId::LogImportExt, SettingId::TrackLogDir,
              ui::FileDialogKind::Open};
    case FormatDialog::SaveWaypoints:
      return {kSaveWaypoints, "Save waypoints", SettingId::WptExportExt, SettingId::WaypointDir,
              ui::FileDialogKind::Save};
    case FormatDialog::OpenWaypoints:
      break;
  }
  return {kOpenWaypoints, "Read waypoints", SettingId::WptImportExt, SettingId::WaypointDir,
          ui::FileDialogKind::Open};
}

std::vector<ui::FileFilter> FormatFilterList(FormatDialog dialog) {
  const FormatDialogInfo info = InfoOf(dialog);
  std::vector<ui::FileFilter> filters;
  for (const FormatEntry& entry : info.formats) {
    const std::string name(entry.name);
    const std::string extension(entry.extension);
    filters.push_back({name + " files (*" + extension + ")", "*" + extension});
  }
  if (dialog == FormatDialog::OpenWaypoints) {
    filters.push_back({"All files (*.*)", "*.*"});
  } else {
    for (const FormatEntry& entry : info.formats) {
      filters.push_back({std::string(entry.name) + " files (*.*)", "*.*"});
    }
  }
  return filters;
}

std::int32_t RememberedPosition(FormatDialog dialog, std::uint32_t stored) {
  const std::size_t n = InfoOf(dialog).formats.size();
  return stored == 0 || stored > n ? 1 : static_cast<std::int32_t>(stored);
}

std::optional<FormatChoice> RunFormatDialog(ui::Ui& ui, Settings& settings, FormatDialog dialog) {
  const FormatDialogInfo info = InfoOf(dialog);
  const auto n = static_cast<std::int32_t>(info.formats.size());
  const std::int32_t remembered = RememberedPosition(dialog, settings.number(info.rememberedSetting));

  ui::FileDialogRequest request;
  request.kind = info.kind;
  request.title = std::string(info.title);
  request.filters = FormatFilterList(dialog);
  request.selectedFilter = remembered - 1;
  request.directory = settings.text(info.directorySetting);
  const ui::FileDialogResult result = ui.runFileDialog(request);
  if (result.status == ui::FileDialogStatus::Cancelled) return std::nullopt;
  if (result.status == ui::FileDialogStatus::Failed || result.path.empty()) {
    ui::ShowError(ui,
                  info.kind == ui::FileDialogKind::Save ? "GetSaveFileName() failed"
                                                        : "GetOpenFileName() failed",
                  "Unexpected error");
    return std::nullopt;
  }

  const std::int32_t position = result.filter + 1;
  FormatChoice choice;
  choice.path = result.path;
  if (position >= 1 && position <= n && !HasExtension(choice.path)) {
    if (choice.path.size() > kLongestNameForExtension) {
      ui::ShowError(ui, "Too long file name", "Error opening file");
      return std::nullopt;
    }
    choice.path += info.formats[static_cast<std::size_t>(position - 1)].extension;
  }
  settings.text(info.directorySetting) = SplitPath(choice.path).directory;

  const std::int32_t limit = dialog == FormatDialog::OpenWaypoints ? n + 1 : 2 * n;
  if (position < 1 || position > limit) {
    settings.number(info.rememberedSetting) = 1;
    return std::nullopt;
  }
  if (dialog == FormatDialog::OpenWaypoints && position == n + 1) {
    return choice;  // all files: the remembered choice stays
  }
  const std::int32_t reduced = position > n ? position - n : position;
  settings.number(info.rememberedSetting) = static_cast<std::uint32_t>(reduced);
  choice.format = &info.formats[static_cast<std::size_t>(reduced - 1)];
  return choice;
}

}  // namespace logvane::shell
