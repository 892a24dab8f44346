#pragma once
// The IGC reader: IGC text back into track points (the A record, the date
// record and the B records), the file readers of the open-log command and
// of the command line, and the verification of the G security record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackLog.h"
#include "formats/igc/IgcSecurity.h"
#include "ui/Ui.h"

namespace logvane::formats::igc {

struct IgcParseResult {
  std::vector<core::TrackPoint> points;
  std::string frSerial;  // from the A record; "000" when it has none
  std::string manufacturer;  // from the A record
  std::string errorText;  // the message on failure
};

// Parses IGC text (no terminator needed). Returns the number of positions,
// or 0 with out.errorText set and no points. Date records are accepted as
// "HFDTEDDMMYY" and as "HFDTEDATE:DDMMYY" with an optional ",NN" flight
// number.
std::int32_t ParseIgcText(std::string_view text, IgcParseResult& out);

// What a read IGC file gives its caller, who installs it into the track log
// only when it keeps the new log.
struct IgcTrackRead {
  std::vector<core::TrackPoint> points;
  std::int32_t logClass = 0;  // files are of untrusted origin
  bool timesAreUtc = false;
  core::RawIgcBuffer rawIgc;  // the whole text, startTime the first position's time
  std::string frSerial;
  std::string igcManufacturer;
};

// The IGC reader of the open-log command and the batch job. Returns the
// number of positions, or 0 after showing the parser's message with the
// caption "Reading IGC log file".
std::int32_t ReadIgcFile(ui::MessageBoxes& ui, std::string_view text, IgcTrackRead& out);

// Installs the raw text and the A record's serial and manufacturer of a
// read file into the track log (the points are installed by the caller).
void InstallIgcSource(IgcTrackRead& read, core::TrackLog& log);

// The command-line reader: reads batchFilePath + ".igc". Returns the number
// of positions, or 0 after its message (caption "Reading IGC log file" for
// its own ones).
std::int32_t ReadIgcFileByName(ui::MessageBoxes& ui, std::string_view batchFilePath,
                               std::vector<core::TrackPoint>& points);

// The pilot, glider type and glider ID an instrument's IGC header names
// (H records PLT, GTY and GID of any source, the value after the colon
// with its blanks made one); empty where the header has none or only a
// placeholder ("NKN", "not set", ...). The first of each counts.
struct IgcHeaderNames {
  std::string pilot;
  std::string gliderType;
  std::string gliderId;
};
IgcHeaderNames ReadIgcHeaderNames(std::string_view text);

// One flight of an IGC text: from its A record up to the next one.
struct IgcFlight {
  std::string_view text;
  core::GpsTime startTime = 0;  // of the first fix; 0 when the flight does not read
  std::string manufacturer;  // of its A record, when it reads
  std::string frSerial;
};

// The flights of a text in which several downloaded tracks follow each
// other, each with its own A record, in the order of their start times
// (a flight that does not read keeps its place before the others). A text
// with at most one A record is one flight (text before the first A record
// belongs to it); startTime and the A record's fields are then not read.
std::vector<IgcFlight> SplitIgcFlights(std::string_view text);

enum class IgcVerifyOutcome { Passed, Failed, NoSecurityRecord, Unreadable };

// The verification command after the file was chosen: reads the file,
// checks its G record and shows the result with the caption "Security
// check" (the failure with the error icon, the others without one).
IgcVerifyOutcome VerifyIgcFile(ui::MessageBoxes& ui, const std::string& path, const IgcKeyMaterial& keys);

}  // namespace logvane::formats::igc
