#include "shell/OlcCommands.h"

#include <utility>

#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcWriter.h"
#include "shell/Files.h"

namespace logvane::shell {

namespace {

constexpr char kOlcExtension[] = ".olc";

}  // namespace

analysis::OlcFormSettings OlcFormSettingsOf(const Settings& settings) {
  analysis::OlcFormSettings s;
  s.firstName = settings.text(SettingId::OlcFirstName);
  s.lastName = settings.text(SettingId::OlcLastName);
  s.birthDate = settings.text(SettingId::OlcBirthDate);
  s.gliderClass = settings.text(SettingId::OlcGliderClass);
  s.gliderType = settings.text(SettingId::OlcGliderType);
  s.callSign = settings.text(SettingId::OlcCallSign);
  s.startPlace = settings.text(SettingId::OlcStartPlace);
  s.region = settings.text(SettingId::OlcRegion);
  s.longFileName = settings.number(SettingId::OlcLongFileName) == 1;
  s.addEnl = settings.number(SettingId::IgcAddEnl) == 1;
  return s;
}

void StoreOlcFormSettings(Settings& settings, const analysis::OlcClaimFile& claim) {
  const analysis::OlcPilot& p = claim.pilot;
  settings.text(SettingId::OlcFirstName) = p.firstName;
  settings.text(SettingId::OlcLastName) = p.lastName;
  settings.text(SettingId::OlcBirthDate) = p.birthDate;
  settings.text(SettingId::OlcGliderClass) = p.classText;
  settings.text(SettingId::OlcGliderType) = p.gliderType;
  settings.text(SettingId::OlcCallSign) = p.callSign;
  settings.text(SettingId::OlcStartPlace) = p.startPlace;
  settings.text(SettingId::OlcRegion) = p.regionCode;
  settings.number(SettingId::IgcAddEnl) = claim.addEnl ? 1 : 0;
  settings.number(SettingId::OlcLongFileName) = claim.longFileName ? 1 : 0;
}

void OlcCommands::registerCommands() {
  Shell& shell = context_.shell;
  shell.setCommand(cmd::kOlcFromIgcBuffer, [this] { runOlcStatistics(true); });
  shell.setCommand(cmd::kOlcFromSelection, [this] { runOlcStatistics(false); });
}

void OlcCommands::runOlcStatistics(bool fromIgcBuffer) {
  ProgramState& state = context_.state();
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kOlcCaption, ViewMode::TrackLog) != 0) return;
  const core::TrackLog& log = state.trackLog;
  std::vector<core::TrackPoint> points;
  analysis::OlcIgcOrigin origin;
  ClaimSource source;
  source.fromIgcBuffer = fromIgcBuffer;
  if (fromIgcBuffer) {
    if (log.rawIgc.empty()) {
      ui::ShowError(ui, "No raw IGC buffer stored", kOlcCaption);
      return;
    }
    formats::igc::IgcParseResult parsed;
    if (formats::igc::ParseIgcText(log.rawIgc.text, parsed) <= 0) {
      ui::ShowError(ui, parsed.errorText, analysis::kOlcInitialiseCaption);
      return;
    }
    points = std::move(parsed.points);
    origin = {true, log.source.igcManufacturer, log.source.frSerial};
    source.rawIgc = log.rawIgc.text;
  } else {
    if (log.points.empty()) return;
    std::optional<std::vector<core::TrackPoint>> selected =
        CollectForCommand(context_, analysis::kOlcInitialiseCaption, false);
    if (!selected) return;
    points = std::move(*selected);
    source.productText = log.source.productText;
    source.logClass = log.source.logClass;
    source.downloadTime = log.source.downloadTime;
  }
  const analysis::OlcForm* opened = nullptr;
  analysis::OlcForm form(std::move(points), OlcFormSettingsOf(state.settings), std::move(origin),
                         [this, &source, &opened](const analysis::OlcClaimFile& claim) {
    saveClaim(claim, source, opened->positions());
  });
  opened = &form;
  if (!form.start(ui)) return;
  ui.runOlcStatistics(form);
  form.exit();
}

void OlcCommands::saveClaim(const analysis::OlcClaimFile& claim, const ClaimSource& source,
                            const std::vector<core::TrackPoint>& positions) {
  ui::Ui& ui = context_.ui();
  Settings& settings = context_.state().settings;
  StoreOlcFormSettings(settings, claim);

  std::string path = claim.igcFileName;
  OutputFile file;
  if (SaveFileWithDialog(ui, {"Save OLC file", "OLC files", kOlcExtension}, path,
                         &settings.text(SettingId::OlcDir), file) != 0) {
    return;
  }
  std::string text = claim.formText;
  bool securityRecord = true;
  if (claim.withIgc) {
    text += analysis::kOlcIgcField;
    if (source.fromIgcBuffer) {
      text += source.rawIgc;
    } else {
      formats::igc::IgcFileInputs in;
      in.points = positions;
      in.logClass = source.logClass;
      in.pilot = claim.pilot.lastName;
      in.gliderType = claim.pilot.gliderType;
      in.gliderId = claim.pilot.callSign;
      in.competitionClass = claim.pilot.classText;
      in.site = claim.pilot.startPlace;
      in.instrument = source.productText;
      in.frSerial = "000";
      in.downloadTime = source.downloadTime;
      in.wantG = true;
      in.wantEnl = claim.addEnl;
      formats::igc::IgcFileText igc;
      if (formats::igc::EncodeIgcFile(in, keys_, igc) <= 0) {
        file.discard();
        ui::ShowError(ui, "Memory allocation error", kSaveOlcCaption);
        return;
      }
      text += igc.text;
      securityRecord = igc.sourceValidForG;
    }
  }
  int error = file.write(text);
  if (error == 0) error = file.commit();
  if (error != 0) {
    file.discard();
    ui::ShowSystemError(ui, "File write error", error);
    return;
  }
  ui::ShowInformation(ui, securityRecord ? "File written" : "File written. NO security record", kSaveOlcCaption);
}

}  // namespace logvane::shell
