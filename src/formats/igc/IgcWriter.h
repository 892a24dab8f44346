#pragma once
// The IGC writer: a track log becomes the text of an IGC flight recorder
// file with the program's A, H, I, B and L records and, for logs straight
// from an instrument, the G security record; the IGC file names; and the
// saving of a file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "formats/igc/IgcSecurity.h"
#include "ui/Ui.h"

namespace logvane::formats::igc {

// The program version written into the first L record: major * 100 + minor.
inline constexpr std::int32_t kProgramVersion = 443;

// Inputs of EncodeIgcFile, in the encoder's order. An empty text counts as
// absent; every header label is written even then.
struct IgcFileInputs {
  std::span<const core::TrackPoint> points;
  std::int32_t logClass = 0;  // the track log source's class: decides the G record
  std::string_view pilot;
  std::string_view competitionId;
  std::string_view gliderType;
  std::string_view gliderId;
  std::string_view competitionClass;
  std::string_view site;
  std::string_view instrument;  // product text, up to 80 characters, into the A record
  std::string_view frSerial;  // 3 characters, into the A record
  core::CalendarTime downloadTime;  // UTC, into the second L record
  bool wantG = false;
  bool wantEnl = false;
};

struct IgcFileText {
  std::string text;  // CR LF lines, no terminating zero
  bool sourceValidForG = false;  // set whether or not a G record was asked for
  // Fixes with an altitude beyond its field ("-9999" to "99999" m), written
  // with the nearest value the field holds.
  std::int32_t clampedAltitudes = 0;
};

// The note a caller shows when altitudes were clamped (caption "Encoding
// .igc file", information icon).
std::string ClampedAltitudesNote(std::int32_t clampedAltitudes);
inline constexpr char kEncodingIgcCaption[] = "Encoding .igc file";

// True for the log classes whose tracks may carry a G record.
bool LogClassAllowsSecurityRecord(std::int32_t logClass);

// Builds the whole file text. Returns its length (above 0), 0 when the
// first buffer cannot be had, -1 when growing it fails (the text is then
// released). A G record asked for but not allowed is left out silently;
// out.sourceValidForG tells. Without points the date record takes the
// download date. Every record stays within the format's 76 characters
// (header values are cut to fit) and holds printable ASCII only.
std::int32_t EncodeIgcFile(const IgcFileInputs& inputs, const IgcKeyMaterial& keys, IgcFileText& out);

// One B record without CR LF (35 characters, 38 with ENL), for tests and
// other writers: the fix validity "V" for a point without a valid fix,
// "A" otherwise; altitudes as metres, a negative one as "-" and four
// digits. A fix whose altitude had to be clamped is counted in *clamped.
std::string FormatIgcFix(const core::TrackPoint& point, bool withEnl, std::int32_t* clamped = nullptr);

// "2009-07-04-XLV-A1B-02.igc": the date, the manufacturer code ("XLV" for
// the files this program encodes), the FR serial and the flight number.
std::string LongIgcFileName(const core::CalendarTime& date, std::string_view manufacturer,
                            std::string_view frSerial, std::int32_t flightNumber);

// "974XA1BC.igc": the last digit of the year, month, day and flight number
// each as one character (digits, then "A" for 10 on), "X" and the serial.
std::string ShortIgcFileName(const core::CalendarTime& date, std::string_view frSerial,
                             std::int32_t flightNumber);

// The bits of the IgcSaveMask setting.
inline constexpr std::int32_t kIgcMaskSecurityRecord = 1;
inline constexpr std::int32_t kIgcMaskLongName = 2;
inline constexpr std::int32_t kIgcMaskShortName = 4;

// The name a save dialog proposes for the mask's long or short name bit,
// or an empty text when neither is set.
std::string ProposedIgcFileName(std::int32_t saveMask, const core::CalendarTime& date,
                                std::string_view manufacturer, std::string_view frSerial,
                                std::int32_t flightNumber);

// Encodes and writes an IGC file (a new file beside path renamed over it).
// Messages: "Memory allocation error" (caption "Encoding .igc file") when
// encoding fails, the system-error reports of the write, the note of
// clamped altitudes, and "Track log
// source is not valid for G-record" (caption "Security record NOT
// included") when a G record was asked for but not allowed; the file is
// then written without it. Returns the number of positions written or -1.
std::int32_t SaveIgcTrackLog(ui::MessageBoxes& ui, const std::string& path,
                             const IgcFileInputs& inputs, const IgcKeyMaterial& keys);

// Writes an instrument's IGC text unchanged. Returns 0 or -1 after the
// system-error report.
std::int32_t SaveRawIgcText(ui::MessageBoxes& ui, const std::string& path,
                            const core::RawIgcBuffer& raw);

}  // namespace logvane::formats::igc
