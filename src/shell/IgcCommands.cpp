#include "shell/IgcCommands.h"

#include <cerrno>
#include <utility>

#include "core/GpsTime.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcWriter.h"
#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

namespace igc = formats::igc;

constexpr char kSaveDialogTitle[] = "Save track log";
constexpr char kIgcTypeName[] = "IGC track log files";
constexpr char kIgcExtension[] = ".igc";

// A whole number 0..max in decimal, blanks around it.
std::optional<std::uint32_t> ReadKeyNumber(std::string_view text, std::uint32_t max) {
  std::int32_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) digits += (c >= '0' && c <= '9') ? 1 : 0;
  if (digits == 0 || ParseUnsigned(text, value) != 0) return std::nullopt;
  if (static_cast<std::uint32_t>(value) > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool ReadPermutation(std::string_view text, std::array<std::uint8_t, 64>& out) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) break;
    std::size_t end = i;
    while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') ++end;
    const std::optional<std::uint32_t> value = ReadKeyNumber(text.substr(i, end - i), 63);
    if (!value || count == out.size()) return false;
    out[count++] = static_cast<std::uint8_t>(*value);
    i = end;
  }
  return count == out.size();
}

}  // namespace

// --- Key material ---

IgcKeysRead IgcKeysFromSettings(const Settings& settings) {
  IgcKeysRead read{igc::DefaultIgcKeyMaterial(), true};
  igc::IgcKeyMaterial keys = read.keys;
  if (const std::optional<std::string> byte = settings.storedValue(kIgcSecurityByteRow)) {
    const std::optional<std::uint32_t> value = ReadKeyNumber(*byte, 255);
    if (!value) {
      read.valid = false;
      return read;
    }
    keys.securityByte = static_cast<std::uint8_t>(*value);
  }
  if (const std::optional<std::string> permutation = settings.storedValue(kIgcPermutationRow)) {
    if (!ReadPermutation(*permutation, keys.permutation)) {
      read.valid = false;
      return read;
    }
  }
  if (!igc::IsValidIgcKeyMaterial(keys)) {
    read.valid = false;
    return read;
  }
  read.keys = keys;
  return read;
}

igc::IgcKeyMaterial LoadIgcKeys(ui::MessageBoxes& ui, const Settings& settings) {
  const IgcKeysRead read = IgcKeysFromSettings(settings);
  if (!read.valid) {
    ui::ShowError(ui, "Bad IGC key material in the settings; the program's own is used", "IGC security record");
  }
  return read.keys;
}

// --- The dialog settings ---

igc::IgcDialogSettings IgcDialogSettingsOf(const Settings& settings) {
  igc::IgcDialogSettings values;
  values.pilotName = settings.text(SettingId::IgcPilotName);
  values.flightNo = settings.text(SettingId::IgcFlightNo);
  values.contestId = settings.text(SettingId::IgcContestId);
  values.gliderType = settings.text(SettingId::IgcGliderType);
  values.gliderId = settings.text(SettingId::IgcGliderId);
  values.site = settings.text(SettingId::IgcSite);
  values.competitionClass = settings.text(SettingId::IgcClass);
  values.saveMask = static_cast<std::int32_t>(settings.number(SettingId::IgcSaveMask));
  values.addEnl = static_cast<std::int32_t>(settings.number(SettingId::IgcAddEnl));
  return values;
}

void StoreIgcDialogSettings(Settings& settings, const igc::IgcDialogSettings& values) {
  settings.text(SettingId::IgcPilotName) = values.pilotName;
  settings.text(SettingId::IgcFlightNo) = values.flightNo;
  settings.text(SettingId::IgcContestId) = values.contestId;
  settings.text(SettingId::IgcGliderType) = values.gliderType;
  settings.text(SettingId::IgcGliderId) = values.gliderId;
  settings.text(SettingId::IgcSite) = values.site;
  settings.text(SettingId::IgcClass) = values.competitionClass;
  settings.number(SettingId::IgcSaveMask) = static_cast<std::uint32_t>(values.saveMask);
  settings.number(SettingId::IgcAddEnl) = static_cast<std::uint32_t>(values.addEnl);
}

igc::IgcDialogSettings OfferedIgcDialogSettings(const Settings& settings, const core::TrackLog& log) {
  igc::IgcDialogSettings values = IgcDialogSettingsOf(settings);
  const igc::IgcHeaderNames names = igc::ReadIgcHeaderNames(log.rawIgc.text);
  if (!names.pilot.empty()) values.pilotName = names.pilot;
  if (!names.gliderType.empty()) values.gliderType = names.gliderType;
  if (!names.gliderId.empty()) values.gliderId = names.gliderId;
  return values;
}

// --- The commands ---

void IgcCommands::registerCommands() {
  Shell& shell = context_.shell;
  shell.setCommand(cmd::kSaveIgc, [this] { saveIgcFromTrackLog(); });
  shell.setCommand(cmd::kSaveIgcFromGps, [this] { saveRawIgc(); });
  shell.setCommand(cmd::kVerifyIgc, [this] { verifyIgcFile(); });
}

bool IgcCommands::createFile(const std::string& proposedName, std::string& path, OutputFile& file) {
  ui::Ui& ui = context_.ui();
  Settings& settings = context_.state().settings;
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogKind::Save;
  request.title = kSaveDialogTitle;
  request.filters = FilterList({kSaveDialogTitle, kIgcTypeName, kIgcExtension});
  if (!proposedName.empty()) request.filters.resize(1);
  request.selectedFilter = 0;
  request.directory = settings.text(SettingId::IgcDir);
  request.fileName = proposedName;
  const ui::FileDialogResult result = ui.runFileDialog(request);
  if (result.status == ui::FileDialogStatus::Cancelled) return false;
  if (result.status == ui::FileDialogStatus::Failed || result.path.empty()) {
    ui::ShowError(ui, "GetSaveFileName() failed", "Unexpected error");
    return false;
  }
  path = result.path;
  if (result.filter == 0 && !HasFileExtension(path)) {
    if (path.size() > kLongestNameForExtension) {
      ui::ShowError(ui, "Too long file name", "Error opening file");
      return false;
    }
    path += kIgcExtension;
  }
  return CreateNewFile(ui, path, file) == 0;
}

void IgcCommands::saveIgcFromTrackLog() {
  ProgramState& state = context_.state();
  if (context_.shell.lists().viewCheck(kWriteIgcCaption, ViewMode::TrackLog) != 0) return;
  if (state.trackLog.points.empty()) return;
  std::optional<std::vector<core::TrackPoint>> points = CollectForCommand(context_, kWriteIgcCaption, true);
  if (!points) return;
  IgcFileFormatForm form(OfferedIgcDialogSettings(state.settings, state.trackLog),
                         [this, &points](const igc::IgcFileChoice& choice) {
    return saveTrackLogStep(choice, *points);
  });
  context_.ui().runIgcFileFormat(form);
}

bool IgcCommands::saveTrackLogStep(const igc::IgcFileChoice& choice, std::span<const core::TrackPoint> points) {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  core::CalendarTime date;
  core::GpsTimeToCalendar(points.front().time, date);
  std::string path;
  OutputFile file;
  if (!createFile(choice.proposedFileName(date), path, file)) return false;

  igc::IgcFileText text;
  const igc::IgcFileInputs inputs = choice.encoderInputs(points, state.trackLog.source);
  if (igc::EncodeIgcFile(inputs, keys_, text) <= 0) {
    file.discard();
    ui::ShowInformation(ui, "Memory allocation error", "Encoding .igc file");
    return false;
  }
  int error = file.write(text.text);
  if (error == 0) error = file.commit();
  if (error != 0) {
    file.discard();
    ui::ShowSystemError(ui, "File write error", error);
    return false;
  }
  if (text.clampedAltitudes != 0) {
    ui::ShowInformation(ui, igc::ClampedAltitudesNote(text.clampedAltitudes), igc::kEncodingIgcCaption);
  }
  if (inputs.wantG && !text.sourceValidForG) {
    ui::ShowInformation(ui, "Track log source is not valid for G-record", "Security record NOT included");
  }
  igc::IgcDialogSettings values = IgcDialogSettingsOf(state.settings);
  choice.storeInto(values);
  StoreIgcDialogSettings(state.settings, values);
  state.settings.text(SettingId::IgcDir) = SplitPath(path).directory;
  ui.setInstrumentText(path);
  ui.setStatusText(std::to_string(points.size()) + " positions written");
  state.trackLog.saved = true;
  return true;
}

void IgcCommands::saveRawIgc() {
  ProgramState& state = context_.state();
  if (state.trackLog.rawIgc.empty()) {
    ui::ShowError(context_.ui(), "No raw IGC log stored", "Save IGC log");
    return;
  }
  SaveRawIgcForm form(IgcDialogSettingsOf(state.settings),
                      [this](const igc::RawIgcChoice& choice) { return saveRawStep(choice); });
  context_.ui().runSaveRawIgc(form);
}

bool IgcCommands::saveRawStep(const igc::RawIgcChoice& choice) {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  const core::TrackLog& log = state.trackLog;
  // Tracks downloaded together are one file each: a file of several A
  // records is no IGC file.
  const std::vector<igc::IgcFlight> flights = igc::SplitIgcFlights(log.rawIgc.text);
  if (choice.flightNumber + static_cast<std::int32_t>(flights.size()) - 1 > igc::kMaxIgcFlightNumber) {
    ui::ShowError(ui, "Flight number out of range", igc::RawIgcSaveForm::kCaption);
    return false;
  }
  std::string path;
  for (std::size_t i = 0; i < flights.size(); ++i) {
    std::string proposed;
    if (flights.size() == 1) {
      proposed = choice.proposedFileName(log.rawIgc, log.source);
    } else {
      igc::RawIgcChoice next = choice;
      next.flightNumber = choice.flightNumber + static_cast<std::int32_t>(i);
      core::RawIgcBuffer raw;
      raw.startTime = flights[i].startTime != 0 ? flights[i].startTime : log.rawIgc.startTime;
      core::TrackLogSource source = log.source;
      if (!flights[i].manufacturer.empty()) source.igcManufacturer = flights[i].manufacturer;
      if (!flights[i].frSerial.empty()) source.frSerial = flights[i].frSerial;
      proposed = next.proposedFileName(raw, source);
    }
    OutputFile file;
    if (!createFile(proposed, path, file)) return false;
    int error = file.write(flights[i].text);
    if (error == 0) error = file.commit();
    if (error != 0) {
      file.discard();
      ui::ShowSystemError(ui, "File write error", error);
      return false;
    }
  }
  igc::IgcDialogSettings values = IgcDialogSettingsOf(state.settings);
  choice.storeInto(values);
  StoreIgcDialogSettings(state.settings, values);
  state.settings.text(SettingId::IgcDir) = SplitPath(path).directory;
  state.trackLog.saved = true;
  return true;
}

void IgcCommands::verifyIgcFile() {
  ui::Ui& ui = context_.ui();
  std::string path;
  InputFile file;
  if (OpenFileWithDialog(ui, {"Read track log", kIgcTypeName, kIgcExtension}, path,
                         &context_.state().settings.text(SettingId::IgcDir), file) != 0) {
    return;
  }
  file.close();
  igc::VerifyIgcFile(ui, path, keys_);
}

}  // namespace logvane::shell
