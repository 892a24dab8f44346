#pragma once
// The KML track file of the command line and the batch job: the
// statistics and distances are computed at once and one folder is
// written, its description the date of the first position.

#include <cstdint>
#include <span>
#include <string>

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

// Makes the whole file text. 0, or -1 after the message ("Too few track
// positions", "Memory allocation error", ...).
int WriteGoogleEarthFile(ui::MessageBoxes& ui, const GoogleEarthTrack& track, const KmlFolderContext& context,
                         std::string& text);

}  // namespace logvane::formats::kml
