#pragma once
// The dialogs of the track log processing as forms: "Split Log" (the parts
// of a selection to keep), "Set Track Gap Time", "New Track Log" (replace
// or extend the held log with a read one), "Rotate Track" (the start and
// end positions) and "Write GPS name" (the LogIt owner name). The front
// ends bind the fields to their controls (the ids below) and press the
// buttons through accept().

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackAppend.h"
#include "core/TrackLog.h"
#include "core/TrackParts.h"
#include "core/TrackRotation.h"
#include "ui/Form.h"

namespace logvane::shell {

// "Split Log" (resource 140): the parts of a track newest first; several
// lines may be chosen. No line is selected when it opens, and OK without
// a selection does nothing.
class SplitLogForm final : public ui::Form {
 public:
  static constexpr int kListControl = 1373;

  SplitLogForm(std::span<const core::TrackPoint> points, const std::vector<core::TrackPart>& parts,
               std::string_view portName, std::string_view instrumentName);

  // "Split track (port, instrument)" or "Split track (port)".
  std::string_view dialogTitle() const override { return title_; }
  static constexpr std::string_view text1() { return core::kSplitDialogText1; }
  static constexpr std::string_view text2() { return core::kSplitDialogText2; }
  // One line per part, newest first.
  const std::vector<std::string>& lines() const { return lines_; }

  // The selected lines of the list.
  std::vector<int> selectedLines;

  // OK: refused without a message when no line is selected; otherwise the
  // parts of the selected lines become the chosen parts.
  std::optional<ui::Message> accept() override;

  // The chosen parts' indices into the part table (time order, ascending),
  // as the last accept() left them.
  const std::vector<std::int32_t>& chosenParts() const { return chosen_; }

 private:
  std::string title_;
  std::vector<std::string> lines_;
  std::vector<std::int32_t> chosen_;
};

// "Set Track Gap Time" (resource 141): the gap in minutes.
class TrackGapTimeForm final : public ui::Form {
 public:
  static constexpr int kMinutesControl = 1374;
  static constexpr std::size_t kReadLimit = 19;
  // The longest gap that still fits the setting's seconds.
  static constexpr std::uint32_t kMaxMinutes = UINT32_MAX / 60;

  explicit TrackGapTimeForm(std::uint32_t trackGapTimeSeconds);

  std::string_view dialogTitle() const override { return "Set Track Gap Time"; }
  static constexpr std::string_view minutesLabel() { return "Minutes"; }

  // The "Minutes" field; it opens with the setting / 60.
  std::string minutes;

  // OK: an empty text, one that is no unsigned number (blanks allowed
  // around it) or one that does not fit the setting keeps the dialog open
  // without a message.
  std::optional<ui::Message> accept() override;

  // The new TrackGapTime in seconds after an accepted OK.
  std::uint32_t seconds() const { return seconds_; }

 private:
  std::uint32_t seconds_;
};

enum class NewTrackLogChoice { Overwrite, Append, Cancel };

// What the "New Track Log" dialog shows: the current log and the new one.
struct NewTrackLogTexts {
  core::TrackSpanTexts current;
  core::TrackSpanTexts incoming;
};

// "New Track Log" (resource 143): three buttons, each ending the dialog.
class NewTrackLogForm final : public ui::Form {
 public:
  // The fields of the current log (first, last, duration) and of the new one.
  static constexpr int kCurrentFirstControl = 1380;
  static constexpr int kCurrentLastControl = 1384;
  static constexpr int kCurrentDurationControl = 1382;
  static constexpr int kNewFirstControl = 1381;
  static constexpr int kNewLastControl = 1385;
  static constexpr int kNewDurationControl = 1383;
  static constexpr int kOverwriteButton = 1376;
  static constexpr int kAppendButton = 1377;
  static constexpr int kCancelButton = 1378;

  explicit NewTrackLogForm(NewTrackLogTexts texts) : texts(std::move(texts)) {}

  std::string_view dialogTitle() const override { return core::kNewTrackLogDialogTitle; }

  const NewTrackLogTexts texts;

  // The button pressed; the dialog opens on Cancel, so a dialog confirmed
  // as it opens changes nothing.
  NewTrackLogChoice choice = NewTrackLogChoice::Cancel;

  // Any button ends the dialog; the choice is the answer.
  std::optional<ui::Message> accept() override { return std::nullopt; }

  // The choice of a dialog that ended with result (Cancel when cancelled).
  NewTrackLogChoice answer(ui::DialogResult result) const;
};

// "Rotate Track" (resource 134): the start and end positions.
class RotateTrackForm final : public ui::Form {
 public:
  static constexpr int kStartLatitudeControl = 1353;
  static constexpr int kStartLongitudeControl = 1354;
  static constexpr int kEndLatitudeControl = 1356;
  static constexpr int kEndLongitudeControl = 1357;
  static constexpr std::size_t kFieldLimit = 80;

  // The fields open with the positions of the last use, as degrees,
  // minutes and seconds.
  explicit RotateTrackForm(const core::RotationPositions& last);

  std::string_view dialogTitle() const override { return core::kRotateDialogTitle; }

  std::string startLatitude;
  std::string startLongitude;
  std::string endLatitude;
  std::string endLongitude;

  // OK: each field in turn must be given ("Missing ...") and read as a
  // position ("Bad ..."), then the positions must be apart ("Positions are
  // too close"); caption "Decode position".
  std::optional<ui::Message> accept() override;

  // The positions after an accepted OK.
  const core::RotationPositions& positions() const { return positions_; }

 private:
  core::RotationPositions positions_;
};

// "Write GPS name" (resource 102): a name of a fixed length.
class OwnerNameForm final : public ui::Form {
 public:
  static constexpr int kNameControl = 1017;

  explicit OwnerNameForm(std::size_t length) : length_(length) {}

  std::string_view dialogTitle() const override { return "Write GPS name"; }
  static constexpr std::string_view prompt() { return "Fill in the name:"; }
  std::size_t length() const { return length_; }

  // The edit field, at most length() characters.
  std::string name;

  // OK ends the dialog; an empty name makes it end unconfirmed.
  std::optional<ui::Message> accept() override;

  // The name with blanks normalised, padded with blanks to exactly
  // length() characters; nothing when it was empty or the dialog was
  // cancelled.
  std::optional<std::string> answer(ui::DialogResult result) const;

 private:
  std::size_t length_;
  std::optional<std::string> accepted_;
};

}  // namespace logvane::shell
