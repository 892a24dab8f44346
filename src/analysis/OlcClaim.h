#pragma once
// The OLC claim file: the text of form fields that the contest's upload
// form expects (pilot data, the five claimed positions, start and finish
// times), the checks of the pilot fields, the class and region lists and
// the name of the flight's IGC file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "ui/Ui.h"

namespace logvane::analysis {

inline constexpr char kUserInputCaption[] = "User information input";

// The "&Class" list: the number sent and the text shown (and stored).
struct OlcGliderClass {
  int number;
  std::string_view text;
};
std::span<const OlcGliderClass> OlcGliderClasses();

// The "&Region" list: the code sent (and stored) and the text shown.
struct OlcRegion {
  std::string_view code;
  std::string_view text;
};
std::span<const OlcRegion> OlcRegions();

// The list entry whose text (class) or code (region) equals the stored
// value, else the first.
int OlcGliderClassIndex(std::string_view text);
int OlcRegionIndex(std::string_view code);

// Copies digits, letters and ! $ ( ) * , - . _ and writes every other byte
// as "%" and two upper-case hexadecimal digits. "&" and "+" are written
// encoded too: unencoded, a "&" in a field would start a field of its own
// and a "+" would read as a blank.
std::string OlcPercentEncode(std::string_view text);

// A birth date "dd.mm.yy" that exists (29 February only in years
// divisible by 4), written again as "%02d.%02d.%02d"; nothing otherwise.
std::optional<std::string> CheckOlcBirthDate(std::string_view text);

// Where the scored positions came from, for the IGC file's name.
struct OlcIgcOrigin {
  bool fromIgcBuffer = false;
  std::string manufacturer;  // the track log's igcManufacturer (IGC buffer only)
  std::string frSerial;  // the track log's frSerial (IGC buffer only)
};

// The name of the flight's IGC file, without extension, from the UTC date
// of the first position and the flight number (1 to 35): long
// "%d-%02d-%02d-XLV-000-%02d" or short "%d%c%cX000%c" for selected
// positions, with the manufacturer and serial of the IGC buffer instead of
// "XLV" and "000" for the buffer.
std::string OlcIgcFileName(core::GpsTime firstPosition, std::int32_t flightNumber, bool longName,
                           const OlcIgcOrigin& origin);

// The pilot data of a claim, as the checks left them.
struct OlcPilot {
  std::string firstName;
  std::string lastName;
  std::string birthDate;  // "dd.mm.yy"
  int classNumber = 1;
  std::string classText;
  std::string gliderType;
  std::string callSign;  // may be empty
  std::string startPlace;
  std::string regionCode;  // may be empty
};

// The form text: "OLCvnolc=" and the fields, each value percent-encoded,
// the claim's positions w0 to w4 (indexes into positions), and
// "&software=Logvane%d%02d" of the program version.
std::string BuildOlcFormText(const OlcPilot& pilot, std::string_view igcFileName,
                             std::span<const core::TrackPoint> positions, const std::array<std::int32_t, 5>& claim,
                             int programVersion);

// What comes between the form text and the IGC text of a claim with the
// IGC file.
inline constexpr char kOlcIgcField[] = "&IGCigcIGC=";

}  // namespace logvane::analysis
