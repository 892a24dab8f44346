#pragma once
// The Wingbook logbook: the statistics dialog's "&Save" writes the flight
// as a new KML track file, or appends its folder to an existing logbook,
// keeping every earlier folder byte for byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/FlightStatistics.h"
#include "formats/kml/KmlTrackWriter.h"
#include "ui/Ui.h"

namespace logvane::formats::kml {

// Where the folders of a logbook text stand: the offset of the first
// Folder's "<" and the offset just behind the ">" of the last top-level
// Folder's closing tag.
struct LogbookFolders {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Scans a copy of text (left unchanged). 0, or -1 when the text is not a
// well-formed logbook with at least one folder.
int FindLogbookFolders(std::string_view text, LogbookFolders& folders);

// The text of the logbook with one more folder: the header, the old
// folders as they stand (from two blanks before the first), CR LF, the new
// folder, the footer. Whatever stood outside the old folders is dropped.
std::string AppendedLogbookText(std::string_view oldText, const LogbookFolders& folders,
                                std::string_view newFolder);

// The save dialog of the Wingbook files: title "Save track for Wingbook",
// starting in trackLogDir, which takes the chosen file's folder; ".kml" is
// added with the first filter when no extension was typed. The path, or
// nothing (after its message; quietly on Cancel).
std::optional<std::string> AskWingbookFileName(ui::MessageBoxes& messages, ui::FileDialogs& dialogs,
                                               std::string& trackLogDir, std::string_view proposed);

// The file of several downloaded tracks: asks for the name, on an existing
// file asks "File already exists. Overwrite ?" (Cancel preselected), writes
// the header, the folders and the footer in place of the file and reports
// "File written". 0 with the path, or -1 (after its message; quietly on
// Cancel), the old file left as it was.
int SaveWingbookTracksFile(ui::MessageBoxes& messages, ui::FileDialogs& dialogs, std::string& trackLogDir,
                           std::string_view folders, std::string& path);

// The "&Save" of the statistics dialog: asks for the file (title "Save
// track for Wingbook", starting in trackLogDir, which takes the chosen
// file's folder), writes a new file, or on an existing one asks "&Append",
// "&Overwrite" or "&Cancel". Every write replaces the file whole, so a
// failed one leaves the old file. Returns 0 when a file was written, -1
// otherwise (after its message; quietly on Cancel).
int SaveWingbookTrackFile(ui::Ui& ui, std::string& trackLogDir, analysis::FlightStatistics& record,
                          std::string_view description, const KmlFolderContext& context);

}  // namespace logvane::formats::kml
