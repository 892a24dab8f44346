#pragma once
// The all-tracks download of the Flytec/Brauniger IQ family (ProtocolType
// 11): the tracks chosen from the instrument's track list are read one
// after the other, each analysed (statistics and optimised distances) into
// a Google Earth track folder, and all folders go into one Wingbook KML
// file. The completion always reports -1 and carries nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "access/AccessBlock.h"
#include "access/DispatchTable.h"
#include "formats/kml/KmlTrackWriter.h"
#include "protocols/flytec/TrackListForm.h"
#include "ui/Ui.h"

namespace logvane::protocols::flytec {

inline constexpr std::uint32_t kAllTracksSilenceMs = 3000;
inline constexpr std::int32_t kAllTracksMinPoints = 10;  // shorter tracks are skipped
inline constexpr char kAllTracksCaption[] = "Read GPS track logs";

struct AllTracksOptions {
  // Runs the track list dialog; empty: confirmed as it opens (first row).
  TrackListChooser chooser;
  // Whether the speed-analysis filter runs on each track (empty: off).
  std::function<bool()> speedFilter;
  // The key and loop flight gap of the folders (the product text is the
  // instrument's).
  std::function<formats::kml::KmlFolderContext()> folderContext;
  // Asks for the file and writes the file text of the folders; 0 with the
  // path, or -1 after its own report (quietly when the user cancelled).
  std::function<int(ui::MessageBoxes& messages, std::string_view folders, std::string& path)> saveFile;
  // The current time for the folders' download time.
  std::function<core::GpsTime()> now;
};

// The routine of the dispatch table cell (download track log, ProtocolType 11).
void RunFlytecAllTracks(access::AccessBlock& block, const AllTracksOptions& options);

// Puts the routine into its cell.
void RegisterFlytecAllTracks(access::DispatchTable& table, AllTracksOptions options);

}  // namespace logvane::protocols::flytec
