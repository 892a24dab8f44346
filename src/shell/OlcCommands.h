#pragma once
// The OLC commands of the main window: "&OLC statistics (use IGC buffer)"
// scores the positions of the track log's IGC text, "OLC statistics (use
// selected pos.)" the positions selected in the track log view; both run
// the "OLC statistics" dialog, whose Save buttons write the claim file
// with or without the flight's IGC file.

#include <string>

#include "analysis/OlcForm.h"
#include "formats/igc/IgcSecurity.h"
#include "shell/TrackLogCommands.h"

namespace logvane::shell {

inline constexpr char kOlcCaption[] = "OLC statistics";
inline constexpr char kSaveOlcCaption[] = "Save OLC data";

// The dialog's fields as the settings hold them.
analysis::OlcFormSettings OlcFormSettingsOf(const Settings& settings);
// The fields of a save that passed its checks, into the settings.
void StoreOlcFormSettings(Settings& settings, const analysis::OlcClaimFile& claim);

class OlcCommands {
 public:
  OlcCommands(CommandContext& context, const formats::igc::IgcKeyMaterial& keys) : context_(context), keys_(keys) {}
  OlcCommands(const OlcCommands&) = delete;
  OlcCommands& operator=(const OlcCommands&) = delete;

  void registerCommands();

  // Refused while busy and outside the track log view (caption "OLC
  // statistics"). From the IGC buffer: "No raw IGC buffer stored" without
  // one, the reader's message when its text does not read; from the
  // selection: nothing without a track log. Runs the dialog, and ends its
  // worker when it closes.
  void runOlcStatistics(bool fromIgcBuffer);

 private:
  // What the claim's IGC file is made of, copied when the dialog opens.
  struct ClaimSource {
    bool fromIgcBuffer = false;
    std::string rawIgc;  // the IGC buffer exactly as held
    std::string productText;
    std::int32_t logClass = 0;
    core::CalendarTime downloadTime;
  };

  // The save's part after the field checks: the settings, the save dialog
  // "Save OLC file" and the file.
  void saveClaim(const analysis::OlcClaimFile& claim, const ClaimSource& source,
                 const std::vector<core::TrackPoint>& positions);

  CommandContext& context_;
  formats::igc::IgcKeyMaterial keys_;
};

}  // namespace logvane::shell
