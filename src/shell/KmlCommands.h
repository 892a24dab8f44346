#pragma once
// The KML track files in the program: the signature's key material of the
// settings and the statistics dialog's save as a Wingbook file.

#include <memory>
#include <string>

#include "analysis/FlightStatistics.h"
#include "cmdline/BatchJob.h"
#include "formats/kml/KmlSignature.h"
#include "formats/kml/KmlTrackWriter.h"
#include "shell/BatchRun.h"
#include "shell/Settings.h"
#include "shell/TrackLogCommands.h"
#include "ui/Ui.h"

namespace logvane::shell {

// The settings row that may hold another signature prefix (17 printable
// characters). Its value is never shown or logged.
inline constexpr std::string_view kKmlSignaturePrefixRow = "KmlSignaturePrefix";

// The prefix of the settings, or the program's own (after a message when
// the stored one is not usable).
formats::kml::KmlSignatureKey LoadKmlSignatureKey(ui::MessageBoxes& ui, const Settings& settings);

// What a folder of the current track log needs beside its record.
formats::kml::KmlFolderContext KmlFolderContextOf(CommandContext& context);

// The statistics dialog's "&Save": the Wingbook file of the record; the
// folder goes into the TrackLogDir setting and the log counts as saved.
bool SaveStatisticsAsKml(CommandContext& context, analysis::FlightStatistics record,
                         const std::string& description);

// Puts the all-tracks download of the Flytec/IQ family into the shell's
// dispatch table: the track list through the shell's Ui, the speed filter
// and loop flight gap of the settings, the signature key, and the file
// through the save dialog (its folder goes into TrackLogDir).
void RegisterAllTracksRoutine(Shell& shell, std::shared_ptr<formats::kml::KmlSignatureKey> key);

// IGC2KML: reads the job's path + ".igc" and writes the KML track file
// path + ".kml" beside it (unsigned: a file is not an instrument; the
// points carry pressure altitude). 0, or -1 after the message.
int ConvertIgcToKml(ui::MessageBoxes& ui, const cmdline::BatchJob& job);

}  // namespace logvane::shell
