#include "formats/kml/GoogleEarthFile.h"

#include <cstdio>

#include "analysis/FlightStatistics.h"

namespace logvane::formats::kml {

int AppendAnalysedTrackFolder(ui::MessageBoxes& ui, analysis::FlightStatistics& record,
                              const KmlFolderContext& context, const std::atomic<bool>* stop,
                              KmlTextBuffer& buffer) {
  analysis::ComputeFlightStatistics(record);
  if (analysis::OptimiseDistances(record, context.loopFlightGap, [](std::string_view) {}, stop) < 0) {
    ui::ShowError(ui, "Memory allocation error", "Analysing track");
    return -1;
  }
  core::CalendarTime first;
  core::GpsTimeToCalendar(record.points.front().time, first);
  char description[32];
  std::snprintf(description, sizeof description, "%d-%02d-%02d", first.year, first.month, first.day);
  const int folder = WriteKmlTrackFolder(buffer, record, description, context);
  if (folder != 0) {
    ui::ShowError(ui, folder == -2 ? "Wide character conversion error" : "Memory allocation error",
                  "Making GoogleEarth track folder");
    return -1;
  }
  return 0;
}

int WriteGoogleEarthFile(ui::MessageBoxes& ui, const GoogleEarthTrack& track, const KmlFolderContext& context,
                         std::string& text) {
  if (track.points.size() < 5) {
    ui::ShowError(ui, "Too few track positions", "Write GoogleEarth file");
    return -1;
  }
  analysis::FlightStatistics record;
  record.points.assign(track.points.begin(), track.points.end());
  record.downloaded = analysis::kNoDownloadTime;
  record.competition = false;
  record.fromInstrument = track.fromInstrument;
  record.timesAreUtc = track.timesAreUtc;
  record.hasPressureAltitude = track.hasPressureAltitude;
  KmlTextBuffer buffer;
  buffer.append(kKmlFileHeader);
  if (AppendAnalysedTrackFolder(ui, record, context, nullptr, buffer) != 0) return -1;
  buffer.append(kKmlFileFooter);
  if (!buffer.ok()) {
    ui::ShowError(ui, "Memory allocation error", "Write GoogleEarth file");
    return -1;
  }
  text = buffer.take();
  return 0;
}

}  // namespace logvane::formats::kml
