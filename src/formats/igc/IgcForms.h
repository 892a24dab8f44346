#pragma once
// The logic of the two IGC save dialogs, without any toolkit: "IGC File
// Format" (save the track log as an IGC file) and "Save IGC track log from
// GPS" (save the instrument's IGC text). A form holds the dialog's fields as
// text; accept() checks them in order and answers either the message to
// show (the dialog then stays open) or what was chosen.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "formats/igc/IgcWriter.h"
#include "ui/Ui.h"

namespace logvane::formats::igc {

// The highest flight number of a day the IGC file names hold.
inline constexpr std::int32_t kMaxIgcFlightNumber = 35;

// The settings both dialogs read when they open and store after a
// successful save (IgcDir, the folder, is kept by the shell).
struct IgcDialogSettings {
  std::string pilotName = "None";  // IgcPilotName
  std::string flightNo = "1";  // IgcFlightNo
  std::string contestId = "000";  // IgcContestId: the FR serial number (three characters)
  std::string gliderType = "None";  // IgcGliderType
  std::string gliderId = "None";  // IgcGliderId
  std::string site = "None";  // IgcSite
  std::string competitionClass = "None";  // IgcClass
  std::int32_t saveMask = kIgcMaskSecurityRecord | kIgcMaskShortName;  // IgcSaveMask
  std::int32_t addEnl = 0;  // IgcAddEnl
};

// A dialog field as the program reads it: the first line, at most limit
// characters, leading and trailing blanks dropped and runs of blanks made
// one. An empty result counts as missing.
std::string ReadFormField(std::string_view text, std::size_t limit);

// The whole-number reader of the forms: blanks, an optional sign followed by
// blanks, at least one digit, blanks. Nothing on any other text.
std::optional<std::int32_t> ParseFormInteger(std::string_view text);

// The flight number checks of the dialogs that name files by it, on the
// text as ReadFormField gave it: "Missing flight number", "Bad flight
// number input", "Flight number out of range" (1 to 35), under caption.
// Nothing when the number is good (then in number).
std::optional<ui::Message> CheckFlightNumber(const std::string& text, const char* caption, std::int32_t& number);

// What the "IGC File Format" dialog chose.
struct IgcFileChoice {
  std::string pilot;
  std::int32_t flightNumber = 1;
  std::string flightNumberText;  // as read, for the settings
  std::string frSerial;  // three letters or digits, as typed
  std::string gliderType;
  std::string gliderId;
  std::string site;
  std::string competitionClass;
  std::int32_t saveMask = 0;  // 1 G record, 2 long name, 4 short name
  bool addEnl = false;

  // The proposed file name for the UTC date of the first point to be
  // written, or an empty text when no name box is checked.
  std::string proposedFileName(const core::CalendarTime& firstPointDate) const;

  // The encoder's inputs for the chosen points of the track log; the texts
  // refer to this choice and to source, which must outlive the result.
  IgcFileInputs encoderInputs(std::span<const core::TrackPoint> points,
                              const core::TrackLogSource& source) const;

  // Stores the field texts and the options into the settings.
  void storeInto(IgcDialogSettings& settings) const;
};

struct IgcFileFormAnswer {
  std::optional<ui::Message> message;  // set when a check failed
  IgcFileChoice choice;  // valid without a message
};

class IgcFileForm {
 public:
  static constexpr std::size_t kPilotLimit = 80;
  static constexpr std::size_t kFlightNumberLimit = 10;
  static constexpr std::size_t kFrSerialLimit = 3;
  static constexpr std::size_t kTextLimit = 80;  // glider type, glider ID, site, class

  static constexpr const char* kCaption = "Checking IGC parameters";

  explicit IgcFileForm(const IgcDialogSettings& settings);

  // "&Pilot", "&Flight # (1-35)", "FR serial no.", "&Glider Type", "Glider &ID",
  // "&Site", "&Class".
  std::string pilot;
  std::string flightNumber;
  std::string frSerial;
  std::string gliderType;
  std::string gliderId;
  std::string site;
  std::string competitionClass;

  // "Save with IGC long file name" and "... short file name" exclude each other.
  bool longName() const { return longName_; }
  bool shortName() const { return shortName_; }
  void setLongName(bool checked);
  void setShortName(bool checked);
  bool securityRecord = true;  // "Save with G Security record"
  bool addEnl = false;  // "Add ENL from trk depth"

  // The "&Save" button.
  IgcFileFormAnswer accept() const;

 private:
  bool longName_ = false;
  bool shortName_ = false;
};

// What the "Save IGC track log from GPS" dialog chose.
struct RawIgcChoice {
  std::int32_t flightNumber = 1;
  std::string flightNumberText;  // as read, for the settings
  std::int32_t saveMask = 0;  // the G bit of the settings, the name bits of the dialog

  // The proposed name for the raw log: the UTC date of its startTime and the
  // source's manufacturer code and FR serial; empty without a name box.
  std::string proposedFileName(const core::RawIgcBuffer& raw, const core::TrackLogSource& source) const;

  void storeInto(IgcDialogSettings& settings) const;
};

struct RawIgcFormAnswer {
  std::optional<ui::Message> message;
  RawIgcChoice choice;
};

class RawIgcSaveForm {
 public:
  static constexpr std::size_t kFlightNumberLimit = 7;
  static constexpr const char* kCaption = "IGC file parameter check";

  explicit RawIgcSaveForm(const IgcDialogSettings& settings);

  std::string flightNumber;  // "&Flight # (1-35)"

  // "Save with IGC &long file name" and "Save with IGC &short file name".
  bool longName() const { return longName_; }
  bool shortName() const { return shortName_; }
  void setLongName(bool checked);
  void setShortName(bool checked);

  RawIgcFormAnswer accept() const;

 private:
  std::int32_t settingsMask_ = 0;
  bool longName_ = false;
  bool shortName_ = false;
};

}  // namespace logvane::formats::igc
