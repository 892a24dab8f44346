#include "shell/KmlCommands.h"

#include "formats/kml/KmlLogbook.h"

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

}  // namespace logvane::shell
