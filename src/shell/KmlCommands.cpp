#include "shell/KmlCommands.h"

#include <cerrno>
#include <vector>

#include "formats/files/ReplacementFile.h"
#include "formats/igc/IgcReader.h"
#include "formats/kml/GoogleEarthFile.h"
#include "formats/kml/KmlLogbook.h"
#include "protocols/flytec/AllTracks.h"

namespace logvane::shell {

formats::kml::KmlSignatureKey LoadKmlSignatureKey(ui::MessageBoxes& ui, const Settings& settings) {
  const std::optional<std::string> stored = settings.storedValue(kKmlSignaturePrefixRow);
  if (!stored) return formats::kml::DefaultKmlSignatureKey();
  if (std::optional<formats::kml::KmlSignatureKey> key = formats::kml::KmlSignatureKeyFrom(*stored)) return *key;
  ui::ShowError(ui, "Bad KML key material in the settings; the program's own is used", "KML track signature");
  return formats::kml::DefaultKmlSignatureKey();
}

formats::kml::KmlFolderContext KmlFolderContextOf(CommandContext& context) {
  formats::kml::KmlFolderContext folder;
  folder.productText = context.state().trackLog.source.productText;
  folder.loopFlightGap = context.state().settings.number(SettingId::LoopFlightGap);
  folder.key = *context.formats.kmlKey;
  return folder;
}

bool SaveStatisticsAsKml(CommandContext& context, analysis::FlightStatistics record,
                         const std::string& description) {
  Settings& settings = context.state().settings;
  std::string directory = settings.text(SettingId::TrackLogDir);
  const int saved =
      formats::kml::SaveWingbookTrackFile(context.ui(), directory, record, description, KmlFolderContextOf(context));
  settings.text(SettingId::TrackLogDir) = directory;
  if (saved != 0) return false;
  context.state().trackLog.saved = true;
  return true;
}

void RegisterAllTracksRoutine(Shell& shell, std::shared_ptr<formats::kml::KmlSignatureKey> key) {
  protocols::flytec::AllTracksOptions options;
  options.chooser = UiInstrumentDialogs(shell.ui(), std::nullopt).trackList;
  Settings& settings = shell.state().settings;
  options.speedFilter = [&settings] { return settings.number(SettingId::LogFilter) != 0; };
  options.folderContext = [&settings, key] {
    formats::kml::KmlFolderContext context;
    context.loopFlightGap = settings.number(SettingId::LoopFlightGap);
    context.key = *key;
    return context;
  };
  options.saveFile = [&shell, &settings](ui::MessageBoxes& messages, std::string_view folders, std::string& path) {
    return formats::kml::SaveWingbookTracksFile(messages, shell.ui(), settings.text(SettingId::TrackLogDir), folders,
                                                path);
  };
  options.now = [] { return core::CalendarToGpsTime(core::CurrentUtcCalendar()); };
  protocols::flytec::RegisterFlytecAllTracks(shell.access().dispatchTable(), std::move(options));
}

int ConvertIgcToKml(ui::MessageBoxes& ui, const cmdline::BatchJob& job) {
  constexpr const char* kCaption = "Write GoogleEarth file";
  std::vector<core::TrackPoint> points;
  if (formats::igc::ReadIgcFileByName(ui, job.filePath, points) <= 0) return -1;
  formats::kml::KmlFolderContext context;
  context.loopFlightGap = Settings().number(SettingId::LoopFlightGap);
  std::string text;
  if (formats::kml::WriteGoogleEarthFile(ui, {points, false, false, true}, context, text) != 0) return -1;
  if (job.filePath.size() > 256) {
    ui::ShowError(ui, "File name too long", kCaption);
    return -1;
  }
  formats::ReplacementFile file;
  if (file.open(job.filePath + ".kml") != 0) {
    ui::ShowError(ui, "File creation error", kCaption);
    return -1;
  }
  int error = file.write(text);
  if (error != 0) {
    file.discard();
    ui::ShowSystemError(ui, "File write error", error);
    return -1;
  }
  error = job.overwrite ? file.replace() : file.placeIfFree();
  if (error == EEXIST) {
    file.discard();
    ui::ShowError(ui, "File already exists", kCaption);
    return -1;
  }
  if (error != 0) {
    ui::ShowSystemError(ui, "File write error", error);
    return -1;
  }
  return 0;
}

}  // namespace logvane::shell
