#pragma once
// KML track files read back: the track of one folder (the user chooses
// among up to 50), its positions from the time offsets, pressure altitudes
// and coordinates, and the signature check that gives logClass 7 to a
// track that came unchanged from an instrument.

#include <cstdint>
#include <string>
#include <vector>

#include "core/TrackLog.h"
#include "formats/kml/KmlSignature.h"
#include "ui/Ui.h"

namespace logvane::formats::kml {

inline constexpr const char* kKmlTrackCaption = "Parsing track log file";
inline constexpr int kKmlMaxTracks = 50;

struct KmlTrackRead {
  std::vector<core::TrackPoint> points;
  std::int32_t logClass = 0;  // 7 when the signature checks out
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
};

// Reads text in place. Returns the number of positions, or 0 after the
// message (none when the user cancelled the track choice).
std::int32_t ReadKmlTrackFile(ui::Ui& ui, std::string& text, const KmlSignatureKey& key, KmlTrackRead& out);

}  // namespace logvane::formats::kml
