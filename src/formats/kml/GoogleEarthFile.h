#pragma once
// The KML track file of the command line and the batch job: the
// statistics and distances are computed at once and one folder is
// written, its description the date of the first position.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/FlightStatistics.h"
#include "core/TrackLog.h"
#include "formats/kml/KmlTrackWriter.h"
#include "ui/Ui.h"

namespace logvane::formats::kml {

struct GoogleEarthTrack {
  std::span<const core::TrackPoint> points;
  bool fromInstrument = false;  // signs the track
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
};

// Computes the record's statistics and distances (the record's points,
// source fields and downloaded time are the caller's; a raised stop ends
// the optimiser early) and appends its folder, the description being the
// date of the first position. 0, or -1 after the message.
int AppendAnalysedTrackFolder(ui::MessageBoxes& ui, analysis::FlightStatistics& record,
                              const KmlFolderContext& context, const std::atomic<bool>* stop,
                              KmlTextBuffer& buffer);

// Makes the whole file text. 0, or -1 after the message ("Too few track
// positions", "Memory allocation error", ...).
int WriteGoogleEarthFile(ui::MessageBoxes& ui, const GoogleEarthTrack& track, const KmlFolderContext& context,
                         std::string& text);

}  // namespace logvane::formats::kml
