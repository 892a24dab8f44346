#pragma once
// The IGC commands of the File menu: "Save log in &IGC format" (the
// selected positions, through the "IGC File Format" dialog), "Save IGC log
// from &GPS" (the instrument's IGC text unchanged, through "Save IGC track
// log from GPS") and "&Verify IGC log from Logvane" (the G record of a
// chosen file); and the key material of the G record from the settings.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/igc/IgcForms.h"
#include "formats/igc/IgcSecurity.h"
#include "shell/Files.h"
#include "shell/IgcDialogs.h"
#include "shell/Settings.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

// --- Key material ---

// Rows of the settings store outside the table that replace the program's
// own key material of the G record: the security byte as a number 0..255,
// and the permutation as 64 numbers 0..63, each once, separated by commas
// or blanks. Their values are never shown or logged.
inline constexpr std::string_view kIgcSecurityByteRow = "IgcSecurityByte";
inline constexpr std::string_view kIgcPermutationRow = "IgcPermutation";

struct IgcKeysRead {
  formats::igc::IgcKeyMaterial keys;
  // False when a row was present but did not read as the key it holds; the
  // program's own material is used whole then.
  bool valid = true;
};

// The store's rows where present, the program's values for absent ones.
IgcKeysRead IgcKeysFromSettings(const Settings& settings);

// The same, telling the user (without the values) when the store's key
// material is not usable: "Bad IGC key material in the settings; the
// program's own is used" (caption "IGC security record").
formats::igc::IgcKeyMaterial LoadIgcKeys(ui::MessageBoxes& ui, const Settings& settings);

// --- The dialog settings ---

formats::igc::IgcDialogSettings IgcDialogSettingsOf(const Settings& settings);
void StoreIgcDialogSettings(Settings& settings, const formats::igc::IgcDialogSettings& values);

// What the "IGC File Format" dialog opens with: the settings, except that
// the pilot, glider type and glider ID the log's instrument text names in
// its header are offered instead of the stored ones.
formats::igc::IgcDialogSettings OfferedIgcDialogSettings(const Settings& settings, const core::TrackLog& log);

// --- The commands ---

inline constexpr char kWriteIgcCaption[] = "Write IGC track log file";

class IgcCommands {
 public:
  IgcCommands(CommandContext& context, const formats::igc::IgcKeyMaterial& keys)
      : context_(context), keys_(keys) {}
  IgcCommands(const IgcCommands&) = delete;
  IgcCommands& operator=(const IgcCommands&) = delete;

  // "Save log in &IGC format", "Save IGC log from &GPS", "&Verify IGC log
  // from Logvane".
  void registerCommands();

  void saveIgcFromTrackLog();
  void saveRawIgc();
  void verifyIgcFile();

 private:
  // The save-file dialog of both saves, with the proposed name: the name
  // completed with ".igc" and created (the overwrite question). False when
  // the dialog is to stay open.
  bool createFile(const std::string& proposedName, std::string& path, OutputFile& file);
  bool saveTrackLogStep(const formats::igc::IgcFileChoice& choice, std::span<const core::TrackPoint> points);
  bool saveRawStep(const formats::igc::RawIgcChoice& choice);

  CommandContext& context_;
  formats::igc::IgcKeyMaterial keys_;
};

}  // namespace logvane::shell
